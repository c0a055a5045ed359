#include "ui/region_dialog.h"

#include "ui/window_place.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

namespace pricewren {

namespace {

// Designed outer size 270 x 146; the client area is what is left inside a typical frame and
// title bar, and holds every control at its designed place. The dialog is made wider where its
// title needs it; the controls then stay centred. It opens in the middle of the screen.
constexpr int clientWidth = 264;
constexpr int clientHeight = 120;
// Room a title bar takes besides the title: the icon and the window buttons.
constexpr int titleBarExtras = 110;

QString qt(const char* text) {
    return QString::fromUtf8(text);
}

} // namespace

RegionDialog::RegionDialog(const std::vector<std::string>& regionNames, QWidget* parent,
                           const RegionChoice& last)
    : QDialog(parent) {
    setWindowTitle(qt(caption));
    // A title and a close box only: a dialog of a fixed size has nothing to maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    const int width =
        std::max(clientWidth, fontMetrics().horizontalAdvance(qt(caption)) + titleBarExtras);
    const int dx = (width - clientWidth) / 2;
    setFixedSize(width, clientHeight);

    auto* traditional = new QPushButton(qt("繁中"), this);
    traditional->setObjectName(qt("按钮1"));
    traditional->setGeometry(dx + 16, 16, 104, 32);
    traditional->setAutoDefault(false);

    auto* english = new QPushButton(qt("英文"), this);
    english->setObjectName(qt("按钮2"));
    english->setGeometry(dx + 144, 16, 104, 32);
    english->setAutoDefault(false);

    auto* regionLabel = new QLabel(qt("数据区域:"), this);
    regionLabel->setObjectName(qt("标签1"));
    regionLabel->setGeometry(dx + 24, 58, 64, 24);
    regionLabel->setTextFormat(Qt::PlainText);

    regions_ = new QComboBox(this);
    regions_->setObjectName(qt("组合框1"));
    regions_->setGeometry(dx + 96, 62, 128, 20);
    for (const auto& name : regionNames) {
        regions_->addItem(QString::fromStdString(name));
    }
    regions_->setCurrentIndex(regionNames.empty() ? -1 : 0);
    if (const int at = regions_->findText(QString::fromStdString(last.dataRegionName)); at >= 0) {
        regions_->setCurrentIndex(at);
    }
    // Enter takes the language chosen last time, or the first one on a first start.
    QPushButton* start = last.nameLanguage == "英文" ? english : traditional;
    start->setDefault(true);
    start->setFocus();

    auto* hint = new QLabel(qt("部分区域ID可能异同,建议选择目标购买区域"), this);
    hint->setObjectName(qt("标签2"));
    hint->setGeometry(dx + 5, 82, 254, 24);
    hint->setTextFormat(Qt::PlainText);

    connect(traditional, &QPushButton::clicked, this, [this] { choose("繁中"); });
    connect(english, &QPushButton::clicked, this, [this] { choose("英文"); });
}

void RegionDialog::centreOnScreen() {
    QScreen* screen = this->screen();
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->availableGeometry();
    // Before it is shown the frame is not known: room for a common one.
    const QMargins frame = shownFrameOf(*this);
    const QSize outer = size().grownBy(frame.isNull() ? guessedWindowFrame : frame);
    // A window's position is that of its frame.
    move(area.left() + (area.width() - outer.width()) / 2,
         area.top() + (area.height() - outer.height()) / 2);
}

void RegionDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    centreOnScreen();
}

RegionChoice RegionDialog::choice() const {
    return {regions_->currentText().toStdString(), nameLanguage_};
}

void RegionDialog::choose(const char* language) {
    nameLanguage_ = language;
    accept();
}

RegionChoice askRegionAndLanguage(const std::vector<std::string>& regionNames, QWidget* parent,
                                  const RegionChoice& last) {
    RegionDialog dialog(regionNames, parent, last);
    dialog.exec();
    // However it was closed, the region is the one the list shows.
    return dialog.choice();
}

} // namespace pricewren
