#include "app/program_icon.h"

#include <QApplication>

// The pictures are compiled into this static library; without this call the linker may drop them.
static void loadProgramIconResources() {
    Q_INIT_RESOURCE(program_icon);
}

namespace pricewren {

namespace {

QIcon builtInIcon() {
    loadProgramIconResources();
    QIcon icon;
    icon.addFile(QStringLiteral(":/program/pricewren-48.png"), QSize(48, 48));
    icon.addFile(QStringLiteral(":/program/pricewren-256.png"), QSize(256, 256));
    return icon;
}

} // namespace

QIcon programIcon() {
    return QIcon::fromTheme(QString::fromLatin1(programIconName), builtInIcon());
}

void setUpProgramIcon() {
    QApplication::setWindowIcon(programIcon());
    QGuiApplication::setDesktopFileName(QString::fromLatin1(programIconName));
}

} // namespace pricewren
