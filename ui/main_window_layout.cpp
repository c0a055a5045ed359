#include "ui/main_window_layout.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace pricewren {

namespace {

QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

template <typename Widget>
Widget* place(QWidget& parent, const char* name, int x, int y, int w, int h) {
    auto* widget = new Widget(&parent);
    widget->setObjectName(text(name));
    widget->setGeometry(x, y, w, h);
    return widget;
}

QComboBox* dropDownList(QWidget& parent, const char* name, QRect rect,
                        std::initializer_list<const char*> items, int selected,
                        const char* purpose) {
    auto* box = place<QComboBox>(parent, name, rect.x(), rect.y(), rect.width(), rect.height());
    // Qt on Linux names a drop-down list after its current item and ignores the accessible
    // name; the purpose reaches screen readers there as the description.
    box->setAccessibleName(text(purpose));
    box->setAccessibleDescription(text(purpose));
    box->setEditable(false);
    for (const char* item : items) {
        box->addItem(text(item));
    }
    box->setCurrentIndex(selected);
    return box;
}

struct RateField {
    const char* currency;
    int labelX, labelY, labelWidth;
    int editX, editY, editWidth;
};

// Currency labels and their edit boxes, in the order the rates are kept.
constexpr RateField rateFields[] = {
    {"新台币", 16, 24, 40, 56, 24, 32},       {"港币", 16, 48, 40, 56, 48, 32},
    {"韩元", 16, 72, 40, 56, 72, 32},         {"新元", 99, 22, 40, 139, 22, 32},
    {"日元", 99, 46, 40, 139, 46, 32},        {"卢布", 99, 70, 40, 139, 70, 32},
    {"泰铢", 184, 23, 40, 224, 23, 32},       {"美元", 184, 47, 40, 224, 47, 32},
    {"欧元", 184, 71, 40, 224, 71, 32},       {"英镑", 265, 23, 40, 305, 23, 32},
    {"澳元", 265, 47, 40, 305, 47, 32},       {"兹罗提", 265, 71, 40, 305, 71, 32},
    {"瑞典克朗", 350, 23, 50, 409, 23, 32},   {"挪威克朗", 350, 47, 58, 409, 47, 32},
    {"雷亚尔", 350, 71, 40, 409, 71, 32},     {"印度卢比", 448, 24, 50, 507, 24, 32},
    {"南非兰特", 448, 48, 58, 507, 48, 32},   {"加元", 459, 72, 42, 507, 72, 32},
    {"菲律宾比索", 547, 24, 60, 611, 24, 33}, {"阿根廷比索", 547, 48, 60, 611, 48, 33},
    {"土耳其里拉", 547, 72, 60, 611, 72, 32}, {"林吉特", 663, 49, 45, 717, 49, 32},
    {"越南盾", 663, 73, 42, 717, 73, 32},
};
constexpr int rateFieldHeight = 16;

void buildRateFields(QGroupBox& box) {
    for (const RateField& field : rateFields) {
        const QString currency = text(field.currency);
        auto* label = new QLabel(currency, &box);
        label->setObjectName(currency + QStringLiteral("_label"));
        label->setGeometry(field.labelX, field.labelY, field.labelWidth, rateFieldHeight);
        auto* edit = new QLineEdit(&box);
        edit->setObjectName(currency + QStringLiteral("_edit"));
        edit->setGeometry(field.editX, field.editY, field.editWidth, rateFieldHeight);
        // Screen readers name the field after its currency, not after the group's caption.
        edit->setAccessibleName(currency);
        label->setBuddy(edit);
        // The box is only 16 pixels high: no inner padding, so the digits are not cut.
        edit->setTextMargins(0, 0, 0, 0);
        edit->setStyleSheet(QStringLiteral("QLineEdit { padding: 0px; }"));
    }
}

void buildSortAndModeBox(QWidget& window) {
    auto* box = place<QGroupBox>(window, "分组框1", 8, 535, 152, 158);
    dropDownList(*box, "组合框1", {13, 13, 120, 20},
                 {"按发行日期排序", "按销售类型排序", "按游戏名称排序", "按是否打折排序"}, 3,
                 "排序方式");
    place<QRadioButton>(*box, "rmbonly", 13, 40, 128, 24)->setText(text("仅显示人民币价格"));
    place<QRadioButton>(*box, "sourceonly", 13, 65, 128, 24)->setText(text("仅显示原币种价格"));
    place<QRadioButton>(*box, "sourceandrmb", 13, 93, 131, 24)->setText(text("显示原币种与人民币"));
    box->findChild<QRadioButton*>(QStringLiteral("rmbonly"))->setChecked(true);
    place<QPushButton>(*box, "按钮3", 8, 119, 60, 32)->setText(text("关于"));
    place<QPushButton>(*box, "按钮1", 81, 119, 60, 32)->setText(text("退出"));
}

} // namespace

void buildDesignedControls(QWidget& window) {
    // The search box lies over the lower right corner of the game list, made before it.
    auto* search = place<QLineEdit>(window, "编辑框1", 967, 477, 312, 32);
    search->setText(text("输入游戏的部分名称并按下回车进行搜索"));
    // The hint is the box's text and goes away when typed over; its name stays.
    search->setAccessibleName(text("输入游戏的部分名称并按下回车进行搜索"));
    if (auto* list = window.findChild<QWidget*>(text("超级列表框1"))) {
        list->setAccessibleName(text("游戏列表"));
    }

    buildSortAndModeBox(window);

    auto* ranking = place<QGroupBox>(window, "分组框4", 165, 535, 1131, 40);
    ranking->setTitle(text("当前选中游戏的价格排序"));
    place<QLabel>(*ranking, "price", 8, 13, 1115, 21);

    auto* rates = place<QGroupBox>(window, "分组框2", 166, 590, 762, 103);
    rates->setTitle(text("汇率设置 - 1人民币"));
    buildRateFields(*rates);

    auto* languages = place<QGroupBox>(window, "分组框3", 936, 589, 361, 104);
    languages->setTitle(text("个别区域版本可能不包含部分语言,请进入网页查看"));
    auto* languageLabel = place<QLabel>(*languages, "语言", 16, 24, 327, 63);
    languageLabel->setText(text("该游戏支持的语言"));
    languageLabel->setWordWrap(true);
    languageLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // These two sit on the rate group box's upper edge; made after it, they lie above it.
    dropDownList(window, "ex_", {578, 586, 120, 20},
                 {"汇率接口:123CHA", "汇率接口:IP138", "汇率接口:91guzhi", "汇率接口:55cha"}, 1,
                 "汇率接口");
    place<QPushButton>(window, "按钮2", 710, 584, 106, 24)->setText(text("更新汇率"));
}

} // namespace pricewren
