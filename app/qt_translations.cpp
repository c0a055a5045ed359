/*
 * Installs Qt's own translation for the system locale, falling back to simplified Chinese when the
 * wanted file is not found in Qt's translations folder.
 */
#include "app/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace pricewren {

QString qtTranslationFor(const QLocale& locale) {
    // Only a Chinese locale can be traditional: zh_HK gives qtbase_zh_TW, while en_US gives
    // qtbase_zh_CN.
    const bool traditional =
        locale.language() == QLocale::Chinese &&
        (locale.script() == QLocale::TraditionalChineseScript ||
         locale.territory() == QLocale::Taiwan || locale.territory() == QLocale::HongKong ||
         locale.territory() == QLocale::Macao);
    return traditional ? QStringLiteral("qtbase_zh_TW") : QStringLiteral("qtbase_zh_CN");
}

bool installQtTranslations() {
    // Parented to the application so an installed translator lives as long as it does.
    auto* translator = new QTranslator(QCoreApplication::instance());
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QString wanted = qtTranslationFor(QLocale::system());
    // The program speaks Chinese whatever the system's language: simplified Chinese stands in.
    if (translator->load(wanted, folder) ||
        translator->load(QStringLiteral("qtbase_zh_CN"), folder)) {
        return QCoreApplication::installTranslator(translator);
    }
    // Neither file loaded, so nothing else holds the translator.
    delete translator;
    return false;
}

} // namespace pricewren
