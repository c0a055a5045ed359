#include "ui/main_window.h"

#include "platform/platform.h"
#include "ui/about_box.h"
#include "ui/cost_box.h"
#include "ui/game_list_columns.h"
#include "ui/game_list_control.h"
#include "ui/game_list_model.h"
#include "ui/game_list_view.h"
#include "ui/header_pictures.h"
#include "ui/main_window_layout.h"
#include "ui/message_box.h"
#include "ui/program_font.h"
#include "ui/qt_text.h"
#include "ui/window_place.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <QWindow>
#include <algorithm>

namespace pricewren {

namespace {

// The window's operations run on the window thread, where the wiring calls them. Results of work
// elsewhere come back to that thread before they reach the list.
template <typename Work> void onWindowThread(Work&& work) {
    Q_ASSERT(QCoreApplication::instance() == nullptr ||
             QThread::currentThread() == QCoreApplication::instance()->thread());
    work();
}

// How long after the window is first exposed its frame is looked at.
constexpr int frameSettleMs = 150;

} // namespace

namespace {

// Where a cut line keeps its whole text and its details.
constexpr const char* wholeLineProperty = "wholeLine";
constexpr const char* lineDetailsProperty = "lineDetails";

// Cuts the label's whole line to its width, with the whole line in the tool tip when cut.
void fitLine(QLabel& label) {
    if (!label.property(wholeLineProperty).isValid()) {
        return; // written as it is since
    }
    const QString whole = label.property(wholeLineProperty).toString();
    const QString details = label.property(lineDetailsProperty).toString();
    const int room = label.contentsRect().width() - 2 * label.margin() - label.indent();
    const QString shown =
        room > 0 ? label.fontMetrics().elidedText(whole, Qt::ElideRight, room) : whole;
    label.setText(shown);
    QString tip = details;
    if (shown != whole) {
        tip = details.isEmpty() ? whole : whole + QStringLiteral("\n\n") + details;
    }
    MainWindow::setPlainToolTip(label, tip);
}

// Fits a cut line again after each change of its label's size.
class LineFitter : public QObject {
public:
    explicit LineFitter(QLabel& label) : QObject(&label) { label.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            if (auto* label = qobject_cast<QLabel*>(watched)) {
                fitLine(*label);
            }
        }
        return false;
    }
};

} // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(qtText(designedCaption));
    setFont(programFont());
    buildGameList();
    controls_ = buildDesignedControls(*this, *listView_);
    placeInside(QRect(designedPlace, QSize(designedWidth, designedHeight)));
    buildQueryMenu();
    fitColumnsToDisplayMode();
    if (auto* about = control("按钮3")) {
        // The maker's page has no host we control: a local box tells the version, the data
        // folder and the libraries instead.
        connect(static_cast<QPushButton*>(about), &QPushButton::clicked, this,
                [this] { showAboutBox(this); });
    }
    if (auto* exit = control("按钮1")) {
        connect(static_cast<QPushButton*>(exit), &QPushButton::clicked, this,
                [] { platform::endProgram(0); });
    }
    if (ui::mainWindow() == nullptr) {
        ui::setMainWindow(this);
    }
}

MainWindow::~MainWindow() {
    if (ui::mainWindow() == this) {
        ui::setMainWindow(nullptr);
    }
}

void MainWindow::buildGameList() {
    model_ = new GameListModel(this);
    model_->setHeaderPictures(makeHeaderPictures());
    listView_ = new GameListView(this);
    listView_->setObjectName(QStringLiteral("超级列表框1"));
    listView_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    listView_->setTextElideMode(Qt::ElideRight);
    listView_->setRootIsDecorated(false);
    listView_->setItemsExpandable(false);
    listView_->setUniformRowHeights(true);
    listView_->setAllColumnsShowFocus(true);
    listView_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    listView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    listView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listView_->setSortingEnabled(false);
    listView_->setModel(model_);

    QHeaderView* header = listView_->header();
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Width-0 columns stay unhidden so that the user can drag them open.
    header->setMinimumSectionSize(0);
    header->setSectionResizeMode(QHeaderView::Interactive);
    for (int c = 0; c < column::count; ++c) {
        header->resizeSection(c, gameListColumns()[static_cast<std::size_t>(c)].width);
    }
    listControl_ = std::make_unique<GameListControl>(*listView_, *model_);
    columns_ = new GameListColumns(*listView_);
}

void MainWindow::fitColumnsToDisplayMode() {
    constexpr GameListColumns::Mode modes[] = {GameListColumns::Mode::RmbOnly,
                                               GameListColumns::Mode::SourceOnly,
                                               GameListColumns::Mode::SourceAndRmb};
    static_assert(std::size(modes) == displayModeCount);
    for (int m = 0; m < displayModeCount; ++m) {
        QRadioButton& button = displayModeButton(m);
        const GameListColumns::Mode mode = modes[m];
        if (button.isChecked()) {
            columns_->fitPriceColumns(mode);
        }
        connect(&button, &QRadioButton::toggled, this, [this, mode](bool on) {
            if (on) {
                columns_->fitPriceColumns(mode);
            }
        });
    }
}

void MainWindow::buildQueryMenu() {
    queryMenu_ = new QMenu(QString::fromUtf8("查询"), this);
    queryMenu_->setObjectName(QStringLiteral("查询"));
    queryPrices_ = queryMenu_->addAction(QString::fromUtf8("查询选中游戏的价格"));
    queryByAddress_ = queryMenu_->addAction(QString::fromUtf8("输入网址查询"));
    queryMenu_->addSeparator();
    openStorePage_ = queryMenu_->addAction(QString::fromUtf8("在网页中查看"));
    listView_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(listView_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        queryMenu_->popup(listView_->viewport()->mapToGlobal(at));
    });
}

QRect MainWindow::availableArea() const {
    QScreen* screen = this->screen();
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1366, 768);
}

void MainWindow::placeInside(const QRect& wanted) {
    const QSize least = minimumSizeHint().expandedTo(minimumSize());
    const QRect area = availableArea();
    // Not shown yet, the frame is not known: a place whose client area lies inside the screen
    // is asked for as it is (the frame is checked once known, and a frame that fits moves
    // nothing); any other is brought in with room for a common frame.
    const QMargins known = shownFrameOf(*this);
    QMargins frame = known;
    const auto clientOf = [&wanted](const QMargins& m) {
        return QRect(wanted.topLeft() + QPoint(m.left(), m.top()), wanted.size());
    };
    QRect client = clientPlaceInside(clientOf(frame), area, frame, least);
    if (known.isNull() && client != clientOf(frame)) {
        frame = guessedWindowFrame;
        client = clientPlaceInside(clientOf(frame), area, frame, least);
    }
    // The window's position is that of its frame: the window manager puts the frame there,
    // whatever frame it draws.
    resize(client.size());
    move(client.topLeft() - QPoint(frame.left(), frame.top()));
}

void MainWindow::placeWithFrame() {
    if (!isVisible() || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) != 0) {
        return;
    }
    const QMargins frame = shownFrameOf(*this);
    // Where the window is now (as asked, or as moved since): moved only when its frame is not
    // inside the screen.
    const QRect target = clientPlaceInside(geometry(), availableArea(), frame,
                                           minimumSizeHint().expandedTo(minimumSize()));
    if (target != geometry()) {
        resize(target.size());
        move(target.topLeft() - QPoint(frame.left(), frame.top()));
    }
}

QTreeView* MainWindow::gameListView() const {
    return listView_;
}

QRadioButton& MainWindow::displayModeButton(int mode) const {
    Q_ASSERT(mode >= 0 && mode < displayModeCount);
    return *controls_.displayModes[static_cast<std::size_t>(mode)];
}

std::string MainWindow::statusText() const {
    return controls_.statusNote->text().toStdString();
}

void MainWindow::setStatusText(std::string_view text) {
    // Remote texts reach the status line: never as markup.
    controls_.statusNote->setTextFormat(Qt::PlainText);
    controls_.statusNote->setText(qtText(text));
}

QWidget* MainWindow::control(std::string_view name) const {
    return findChild<QWidget*>(qtText(name));
}

std::string MainWindow::caption() const {
    std::string text;
    onWindowThread([&] { text = windowTitle().toStdString(); });
    return text;
}

void MainWindow::setCaption(std::string_view text) {
    onWindowThread([&] { setWindowTitle(qtText(text)); });
}

void MainWindow::setWindowEnabled(bool enabled) {
    onWindowThread([&] { setEnabled(enabled); });
}

bool MainWindow::isWindowEnabled() const {
    bool enabled = false;
    onWindowThread([&] { enabled = isEnabled(); });
    return enabled;
}

void MainWindow::setAlwaysOnTop(bool onTop) {
    onWindowThread([&] {
        if (testAttribute(Qt::WA_WState_Created) && windowHandle() != nullptr) {
            // Changing the flags of a shown window re-creates it hidden; show it again, where
            // its frame was.
            const bool visible = isVisible();
            const QPoint place = pos();
            setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
            move(place);
            if (visible) {
                show();
            }
        } else {
            setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        }
    });
}

std::string MainWindow::controlText(std::string_view name) const {
    std::string text;
    onWindowThread([&] {
        QWidget* widget = control(name);
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            const QVariant whole = label->property(wholeLineProperty);
            text = (whole.isValid() ? whole.toString() : label->text()).toStdString();
        } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            text = edit->text().toStdString();
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            text = button->text().toStdString();
        } else if (auto* box = qobject_cast<QGroupBox*>(widget)) {
            text = box->title().toStdString();
        } else if (auto* list = qobject_cast<QComboBox*>(widget)) {
            text = list->currentText().toStdString();
        }
    });
    return text;
}

void MainWindow::setControlText(std::string_view name, std::string_view text) {
    onWindowThread([&] {
        QWidget* widget = control(name);
        const QString value = qtText(text);
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            // Remote texts reach labels: never as markup.
            label->setTextFormat(Qt::PlainText);
            label->setProperty(wholeLineProperty, QVariant());
            label->setText(value);
        } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            edit->setText(value);
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            button->setText(value);
        } else if (auto* box = qobject_cast<QGroupBox*>(widget)) {
            box->setTitle(value);
        }
    });
}

void MainWindow::setControlEnabled(std::string_view name, bool enabled) {
    onWindowThread([&] {
        if (QWidget* widget = control(name)) {
            widget->setEnabled(enabled);
        }
    });
}

bool MainWindow::isControlEnabled(std::string_view name) const {
    bool enabled = false;
    onWindowThread([&] {
        if (QWidget* widget = control(name)) {
            enabled = widget->isEnabled();
        }
    });
    return enabled;
}

bool MainWindow::isChecked(std::string_view name) const {
    bool checked = false;
    onWindowThread([&] {
        if (auto* button = qobject_cast<QAbstractButton*>(control(name))) {
            checked = button->isChecked();
        }
    });
    return checked;
}

int MainWindow::selectedItem(std::string_view name) const {
    int item = -1;
    onWindowThread([&] {
        if (auto* list = qobject_cast<QComboBox*>(control(name))) {
            item = list->currentIndex();
        }
    });
    return item;
}

std::string MainWindow::controlToolTip(std::string_view name) const {
    std::string text;
    onWindowThread([&] {
        if (QWidget* widget = control(name)) {
            text = widget->property("plainToolTip").toString().toStdString();
        }
    });
    return text;
}

void MainWindow::setControlToolTip(std::string_view name, std::string_view text) {
    onWindowThread([&] {
        if (QWidget* widget = control(name)) {
            setPlainToolTip(*widget, qtText(text));
        }
    });
}

GameList& MainWindow::gameList() {
    return *listControl_;
}

void MainWindow::showAndActivate() {
    show();
    // Under a bare X server nothing activates a new window by itself; asked for, the
    // activation arrives there and under the offscreen platform too.
    activateWindow();
    raise();
}

void MainWindow::noteActivated() {
    if (activatedOnce_) {
        return;
    }
    activatedOnce_ = true;
    // Handlers of the first activation wait and run local event loops; they start from the
    // event loop, not from inside the activation event.
    QMetaObject::invokeMethod(this, &MainWindow::firstActivated, Qt::QueuedConnection);
}

bool MainWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        noteActivated();
    } else if (event->type() == QEvent::Show && !placedWithFrame_ && windowHandle() != nullptr) {
        windowHandle()->installEventFilter(this);
    }
    return QWidget::event(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // The window manager has framed the window by the time it is first exposed.
    if (watched == windowHandle() && event->type() == QEvent::Expose && !placedWithFrame_ &&
        windowHandle()->isExposed()) {
        placedWithFrame_ = true;
        windowHandle()->removeEventFilter(this);
        // The frame's place arrives with the window manager's answers after the first frame.
        QTimer::singleShot(frameSettleMs, this, &MainWindow::placeWithFrame);
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (closingEndsProgram_) {
        platform::endProgram(0);
    }
    event->accept();
}

namespace {

// The index of a mode's button: yuan only, source currency only, both.
int modeIndex(DisplayMode mode) {
    switch (mode) {
    case DisplayMode::RmbOnly:
        return 0;
    case DisplayMode::SourceOnly:
        return 1;
    case DisplayMode::SourceAndRmb:
        return 2;
    }
    return 0;
}

// The buttons' texts with "人民币" where the money goes.
constexpr std::pair<DisplayMode, const char*> kModeTexts[] = {
    {DisplayMode::RmbOnly, "仅显示%1价格"},
    {DisplayMode::SourceOnly, "仅显示原币种价格"},
    {DisplayMode::SourceAndRmb, "显示原币种与%1"}};

} // namespace

QRadioButton& MainWindow::displayModeButton(DisplayMode mode) const {
    return displayModeButton(modeIndex(mode));
}

DisplayMode MainWindow::displayMode() const {
    for (const DisplayMode mode :
         {DisplayMode::SourceAndRmb, DisplayMode::SourceOnly, DisplayMode::RmbOnly}) {
        if (displayModeButton(mode).isChecked()) {
            return mode;
        }
    }
    return DisplayMode::RmbOnly;
}

void MainWindow::setDisplayModeMoney(const QString& money) {
    for (const auto& [mode, text] : kModeTexts) {
        const QString pattern = QString::fromUtf8(text);
        displayModeButton(mode).setText(pattern.contains(QLatin1String("%1")) ? pattern.arg(money)
                                                                              : pattern);
    }
}

QGroupBox* MainWindow::rankingBox() const {
    return findChild<QGroupBox*>(QStringLiteral("分组框4"));
}

QLabel* MainWindow::rankingLine() const {
    return findChild<QLabel*>(QStringLiteral("price"));
}

QLabel* MainWindow::basketLine() const {
    return findChild<QLabel*>(QStringLiteral("basket"));
}

QLabel* MainWindow::languagesLine() const {
    return findChild<QLabel*>(QStringLiteral("语言"));
}

QLineEdit* MainWindow::searchBox() const {
    return findChild<QLineEdit*>(QStringLiteral("编辑框1"));
}

void MainWindow::setPlainToolTip(QWidget& widget, const QString& tip) {
    widget.setProperty("plainToolTip", tip);
    // A tool tip that looks like markup would be shown as markup: escape it instead.
    widget.setToolTip(Qt::mightBeRichText(tip)
                          ? QStringLiteral("<qt>") + tip.toHtmlEscaped() + QStringLiteral("</qt>")
                          : tip);
}

void MainWindow::showLine(QLabel& label, const QString& text, const QString& details) {
    if (!label.property(wholeLineProperty).isValid()) {
        new LineFitter(label);
    }
    // Remote texts reach these lines: never as markup.
    label.setTextFormat(Qt::PlainText);
    label.setProperty(wholeLineProperty, text);
    label.setProperty(lineDetailsProperty, details);
    fitLine(label);
}

} // namespace pricewren
