#pragma once
// Qt's own texts (the buttons of message and input boxes, the file dialog, the edit fields'
// context menus) in the user's Chinese, simplified Chinese unless the user's locale asks for
// traditional characters.

#include <QString>

class QLocale;

namespace pricewren {

// The Qt translation the program loads for a locale: "qtbase_zh_TW" for Taiwan, Hong Kong and
// Macau or a traditional script, "qtbase_zh_CN" for everything else.
QString qtTranslationFor(const QLocale& locale);

// Loads and installs it for the system locale; false when it is not installed.
bool installQtTranslations();

} // namespace pricewren
