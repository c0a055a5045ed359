#pragma once
// The program's icon on every window it opens.

#include <QIcon>

namespace pricewren {

// The name the package installs the icon under in the hicolor theme, and the desktop entry's id.
inline constexpr const char* programIconName = "org.pricewren.Pricewren";

// The icon the desktop's theme has under programIconName (the installed one, so that the window
// shows what the menu and the task switcher show); the copy built into the program when the theme
// has none.
QIcon programIcon();

// Gives every window of the application programIcon(), and tells the desktop which entry the
// windows belong to. Needs the QApplication.
void setUpProgramIcon();

} // namespace pricewren
