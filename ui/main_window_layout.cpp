#include "ui/main_window_layout.h"

#include "ui/cost_box.h"
#include "ui/game_list_view.h"
#include "ui/rate_field.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>

namespace pricewren {

namespace {

QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

template <typename Widget> Widget* make(QWidget& parent, const char* name) {
    auto* widget = new Widget(&parent);
    widget->setObjectName(text(name));
    return widget;
}

QComboBox* dropDownList(QWidget& parent, const char* name, std::initializer_list<const char*> items,
                        int selected, const char* purpose) {
    auto* box = make<QComboBox>(parent, name);
    // Qt on Linux names a drop-down list after its current item and ignores the accessible
    // name; the purpose reaches screen readers there as the description.
    box->setAccessibleName(text(purpose));
    box->setAccessibleDescription(text(purpose));
    box->setEditable(false);
    for (const char* item : items) {
        box->addItem(text(item));
    }
    box->setCurrentIndex(selected);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
}

// A short warning in the panel: plain text in a colour that stands out on the window's.
// Hidden until there is something to say.
QLabel* noteLabel(QWidget& parent, const char* name) {
    auto* note = make<QLabel>(parent, name);
    note->setTextFormat(Qt::PlainText);
    note->setStyleSheet(QStringLiteral("QLabel { color: #b3261e; }"));
    note->setVisible(false);
    return note;
}

struct RateCell {
    const char* currency;
    int row;    // 0 to 2, top to bottom
    int column; // 0 to 7, left to right
};

// Currency labels and their fields in the order the rates are kept, three to a column as
// designed; the last column starts on the second row.
constexpr RateCell rateCells[] = {
    {"新台币", 0, 0},     {"港币", 1, 0},     {"韩元", 2, 0},       {"新元", 0, 1},
    {"日元", 1, 1},       {"卢布", 2, 1},     {"泰铢", 0, 2},       {"美元", 1, 2},
    {"欧元", 2, 2},       {"英镑", 0, 3},     {"澳元", 1, 3},       {"兹罗提", 2, 3},
    {"瑞典克朗", 0, 4},   {"挪威克朗", 1, 4}, {"雷亚尔", 2, 4},     {"印度卢比", 0, 5},
    {"南非兰特", 1, 5},   {"加元", 2, 5},     {"菲律宾比索", 0, 6}, {"阿根廷比索", 1, 6},
    {"土耳其里拉", 2, 6}, {"林吉特", 1, 7},   {"越南盾", 2, 7},
};

QGroupBox* buildRateGroup(QWidget& window, DesignedControls& built) {
    auto* box = make<QGroupBox>(window, "分组框2");
    box->setTitle(text("汇率设置 - 1人民币"));
    auto* outer = new QVBoxLayout(box);
    outer->setContentsMargins(8, 4, 8, 6);
    outer->setSpacing(4);

    // The source selector and the update button sit at the group's upper right; the note on
    // rates grown old at its left, empty while they are fresh.
    auto* sourceRow = new QHBoxLayout;
    // What the buyer pays (home currency, card fee, unusable regions) first.
    built.cost = new CostBox(box);
    sourceRow->addWidget(built.cost);
    sourceRow->addWidget(noteLabel(*box, "汇率过期提示"));
    sourceRow->addStretch(1);
    built.rateSource = dropDownList(*box, "ex_",
                                    {"汇率接口:123CHA", "汇率接口:IP138", "汇率接口:91guzhi",
                                     "汇率接口:55cha", "汇率接口:欧洲央行"},
                                    4, "汇率接口");
    sourceRow->addWidget(built.rateSource);
    auto* update = make<QPushButton>(*box, "按钮2");
    update->setText(text("更新汇率"));
    sourceRow->addWidget(update);
    outer->addLayout(sourceRow);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(3);
    for (const RateCell& cell : rateCells) {
        const QString currency = text(cell.currency);
        auto* label = new QLabel(currency, box);
        label->setObjectName(currency + QStringLiteral("_label"));
        auto* field = new RateField(currency, box);
        label->setBuddy(field);
        grid->addWidget(label, cell.row, 2 * cell.column, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(field, cell.row, 2 * cell.column + 1, Qt::AlignLeft | Qt::AlignVCenter);
        // A little air between one currency's field and the next column's label.
        if (cell.column > 0) {
            label->setContentsMargins(6, 0, 0, 0);
        }
    }
    outer->addLayout(grid);
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return box;
}

QGroupBox* buildSortAndModeBox(QWidget& window, DesignedControls& built) {
    auto* box = make<QGroupBox>(window, "分组框1");
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(8, 8, 8, 6);
    layout->setSpacing(2);
    built.sortOrder = dropDownList(
        *box, "组合框1", {"按发行日期排序", "按销售类型排序", "按游戏名称排序", "按是否打折排序"},
        3, "排序方式");
    layout->addWidget(built.sortOrder);
    const char* modes[][2] = {{"rmbonly", "仅显示人民币价格"},
                              {"sourceonly", "仅显示原币种价格"},
                              {"sourceandrmb", "显示原币种与人民币"}};
    static_assert(std::size(modes) == std::tuple_size_v<decltype(built.displayModes)>);
    for (std::size_t m = 0; m < built.displayModes.size(); ++m) {
        auto* button = make<QRadioButton>(*box, modes[m][0]);
        button->setText(text(modes[m][1]));
        layout->addWidget(button);
        built.displayModes[m] = button;
    }
    built.displayModes[0]->setChecked(true);
    auto* buttons = new QHBoxLayout;
    for (const auto& button : {std::pair{"按钮3", "关于"}, std::pair{"按钮1", "退出"}}) {
        auto* push = make<QPushButton>(*box, button.first);
        push->setText(text(button.second));
        buttons->addWidget(push);
    }
    layout->addStretch(1);
    layout->addLayout(buttons);
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    return box;
}

QGroupBox* buildRankingBox(QWidget& window) {
    auto* box = make<QGroupBox>(window, "分组框4");
    box->setTitle(text("当前选中游戏的价格排序"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(8, 2, 8, 4);
    layout->setSpacing(2);
    auto* line = new QHBoxLayout;
    line->setSpacing(12);
    // The ranking's yuan amounts rest on the rates: when those are old, it says so first.
    auto* note = noteLabel(*box, "旧汇率提示");
    note->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    line->addWidget(note);
    auto* ranking = make<QLabel>(*box, "price");
    ranking->setTextFormat(Qt::PlainText);
    // A ranking of 23 regions is longer than any window: it is cut, never widens the window.
    ranking->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ranking->setTextInteractionFlags(Qt::TextSelectableByMouse);
    line->addWidget(ranking, 1);
    layout->addLayout(line);
    // The selected games together, shown while more than one of them has prices.
    auto* basket = make<QLabel>(*box, "basket");
    basket->setTextFormat(Qt::PlainText);
    basket->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    basket->setTextInteractionFlags(Qt::TextSelectableByMouse);
    basket->setAccessibleName(text("所选游戏合计"));
    basket->hide();
    layout->addWidget(basket);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return box;
}

QGroupBox* buildLanguageBox(QWidget& window) {
    auto* box = make<QGroupBox>(window, "分组框3");
    box->setTitle(text("个别区域版本可能不包含部分语言,请进入网页查看"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(8, 4, 8, 6);
    auto* languages = make<QLabel>(*box, "语言");
    languages->setText(text("该游戏支持的语言"));
    languages->setWordWrap(true);
    languages->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    languages->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(languages, 1);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Its title is long; the box may be narrower than the title and shows the title's start,
    // the whole of it in the tool tip.
    box->setToolTip(box->title());
    box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QString(12, QChar(0x4E00))));
    return box;
}

// The search box lies in the lower right corner of the list, in a strip the list keeps below
// its rows: it covers no row's cells.
void placeSearchBox(QWidget& window, GameListView& list) {
    auto* search = make<QLineEdit>(window, "编辑框1");
    search->setText(text("输入游戏的部分名称并按下回车进行搜索"));
    // The hint is the box's text and goes away when typed over; its name stays.
    search->setAccessibleName(text("输入游戏的部分名称并按下回车进行搜索"));
    search->setFixedWidth(
        search->fontMetrics().horizontalAdvance(text("输入游戏的部分名称并按下回车进行搜索")) + 24);
    list.setCornerBox(search);
}

// Shows the panel whole when the window is wide enough, else scrolls it sideways; always as
// tall as the panel (and its scroll bar when that shows), never taller.
class PanelScroller : public QScrollArea {
public:
    PanelScroller(QWidget* panel, QWidget* parent) : QScrollArea(parent) {
        setObjectName(QStringLiteral("panelScroller"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setWidget(panel);
        fitHeight();
    }
    QSize sizeHint() const override { return {widget()->sizeHint().width(), heightFor(width())}; }
    QSize minimumSizeHint() const override {
        // Narrow enough for any screen; the panel scrolls below its own width.
        return {std::min(widget()->minimumSizeHint().width(), 320), heightFor(0)};
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        fitHeight();
    }
    bool event(QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) {
            fitHeight();
        }
        return QScrollArea::event(event);
    }

private:
    int heightFor(int width) const {
        const bool scrolls = widget()->minimumSizeHint().width() > width;
        return widget()->sizeHint().height() +
               (scrolls ? horizontalScrollBar()->sizeHint().height() : 0);
    }
    void fitHeight() {
        const int wanted = heightFor(viewport()->width() > 0 ? width() : sizeHint().width());
        if (height() != wanted || minimumHeight() != wanted) {
            setFixedHeight(wanted);
        }
    }
};

} // namespace

DesignedControls buildDesignedControls(QWidget& window, GameListView& list) {
    DesignedControls built;
    list.setAccessibleName(text("游戏列表"));
    placeSearchBox(window, list);

    auto* main = new QVBoxLayout(&window);
    main->setContentsMargins(6, 6, 6, 0);
    main->setSpacing(4);
    main->addWidget(&list, 1);

    auto* panel = new QHBoxLayout;
    panel->setSpacing(6);
    panel->addWidget(buildSortAndModeBox(window, built));
    auto* right = new QVBoxLayout;
    right->setSpacing(4);
    right->addWidget(buildRankingBox(window));
    auto* lower = new QHBoxLayout;
    lower->setSpacing(6);
    lower->addWidget(buildRateGroup(window, built), 0, Qt::AlignTop);
    lower->addWidget(buildLanguageBox(window), 1);
    right->addLayout(lower);
    panel->addLayout(right, 1);
    // On a narrow screen (a laptop at 150 %) the panel scrolls sideways instead of making the
    // window wider than the screen; the list above keeps the window's whole width.
    auto* host = new QWidget;
    host->setObjectName(text("panelHost"));
    panel->setContentsMargins(0, 0, 0, 0);
    host->setLayout(panel);
    main->addWidget(new PanelScroller(host, &window), 0);

    auto* status = make<QStatusBar>(window, "状态栏");
    status->setSizeGripEnabled(true);
    auto* note = make<QLabel>(*status, "status");
    note->setTextFormat(Qt::PlainText);
    note->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    status->addWidget(note, 1);
    built.statusNote = note;
    auto* cancel = make<QPushButton>(*status, "取消查询");
    cancel->setText(text("取消"));
    cancel->setAccessibleName(text("取消价格查询"));
    cancel->hide();
    status->addPermanentWidget(cancel);
    main->addWidget(status, 0);
    return built;
}

} // namespace pricewren
