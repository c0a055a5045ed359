#include "ui/program_font.h"

#include <QStringList>

namespace pricewren {

QFont programFont() {
    // The controls were laid out for a 9-point CJK face; at 12 pixels this one's glyphs fit the
    // designed boxes. Other CJK faces stand in when it is not installed.
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    const QStringList families = {
        QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
        QStringLiteral("Noto Sans SC"), QStringLiteral("Droid Sans Fallback")};
    font.setFamilies(families);
    font.setPixelSize(12);
    return font;
}

} // namespace pricewren
