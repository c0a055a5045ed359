#pragma once
// The About box: the program's version, the folder that holds its data (a link that opens it)
// and the libraries the program stands on with their licences.

#include <QString>
#include <vector>

class QWidget;

namespace pricewren {

struct LibraryNotice {
    const char* name;
    const char* licence;
};
const std::vector<LibraryNotice>& libraryNotices();

// The box's text (rich text made only from our own texts and the escaped folder path).
QString aboutText(const QString& version, const QString& dataFolder);

// Shows the box modally over parent.
void showAboutBox(QWidget* parent);

} // namespace pricewren
