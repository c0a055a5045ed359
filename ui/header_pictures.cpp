#include "ui/header_pictures.h"

#include <QPainter>

// The pictures are compiled into this static library; without this call the linker may drop them.
static void loadPictureResources() {
    Q_INIT_RESOURCE(pictures);
}

namespace pricewren {

namespace {

// Flag files in picture order; empty entries are drawn instead.
constexpr const char* flagFiles[headerPictureCount] = {
    "tw", "hk", "kr", "sg", "jp", "ru", "th", "us", "europeanunion",
    "gb", "au", "pl", "se", "no", "br", "in", "za", "ca",
    "",   "",   "ph", "my", "ar", "tr", "vn", "cn",
};
constexpr int storeLogo = 18;
constexpr int magnifyingGlass = 19;

QPixmap blankPicture() {
    QPixmap picture(headerPictureWidth, headerPictureHeight);
    picture.fill(Qt::transparent);
    return picture;
}

// The flags are 16 × 11; they sit centred on the 16 × 15 picture.
QPixmap flagPicture(const char* name) {
    QPixmap picture = blankPicture();
    const QPixmap flag(QStringLiteral(":/flags/%1.png").arg(QLatin1String(name)));
    if (!flag.isNull()) {
        QPainter painter(&picture);
        painter.drawPixmap((headerPictureWidth - flag.width()) / 2,
                           (headerPictureHeight - flag.height()) / 2, flag);
    }
    return picture;
}

// An orange disc with a white ring opening to the right: the store's round mark.
QPixmap drawStoreLogo() {
    QPixmap picture = blankPicture();
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(241, 100, 34));
    painter.drawEllipse(QRectF(0.5, 0.0, 15.0, 15.0));
    QPen ring(Qt::white, 2.0);
    ring.setCapStyle(Qt::RoundCap);
    painter.setPen(ring);
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(QRectF(4.0, 3.5, 8.0, 8.0), 40 * 16, 280 * 16);
    return picture;
}

QPixmap drawMagnifyingGlass() {
    QPixmap picture = blankPicture();
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(60, 60, 60), 1.6));
    painter.setBrush(QColor(200, 225, 255));
    painter.drawEllipse(QRectF(1.5, 1.0, 9.0, 9.0));
    QPen handle(QColor(90, 60, 30), 2.6);
    handle.setCapStyle(Qt::RoundCap);
    painter.setPen(handle);
    painter.drawLine(QPointF(9.5, 9.0), QPointF(14.0, 13.5));
    return picture;
}

} // namespace

std::vector<QPixmap> makeHeaderPictures() {
    loadPictureResources();
    std::vector<QPixmap> pictures;
    pictures.reserve(headerPictureCount);
    for (int i = 0; i < headerPictureCount; ++i) {
        if (i == storeLogo) {
            pictures.push_back(drawStoreLogo());
        } else if (i == magnifyingGlass) {
            pictures.push_back(drawMagnifyingGlass());
        } else {
            pictures.push_back(flagPicture(flagFiles[i]));
        }
    }
    return pictures;
}

} // namespace pricewren
