#pragma once
// The Qt side of the platform layer: what only the Qt program (app/) tells the platform.

class QWidget;

namespace pricewren::platform {

// The main window: parent of the boxes, and the window whose input runBlockingOffGui holds back.
// GUI thread only; nullptr unregisters it.
void setMainWindow(QWidget* window);
QWidget* mainWindow();

// waitUntilWindowPainted for a given window (one not registered as the main window, too).
bool waitUntilWindowPainted(QWidget* window, int maxMs);

} // namespace pricewren::platform
