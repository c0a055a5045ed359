#include "platform/platform.h"
#include "tests/platform/test_app.h"
#include "ui/game_list_model.h"
#include "ui/header_pictures.h"
#include "ui/main_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTreeView>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <set>

namespace pricewren {
namespace {

class MainWindowTest : public ::testing::Test {
protected:
    test::UsesApp app_;
    MainWindow window;
};

QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

TEST_F(MainWindowTest, DesignedControls) {
    enum Kind { List, Edit, Group, Combo, Radio, Button, Label };
    struct Designed {
        const char* name;
        Kind kind;
        const char* parent; // nullptr: directly on the window
        QRect place;
        const char* text; // caption, text or selected item; nullptr: not checked
    };
    const Designed controls[] = {
        {"超级列表框1", List, nullptr, {8, 6, 1288, 522}, nullptr},
        {"编辑框1", Edit, nullptr, {967, 477, 312, 32}, "输入游戏的部分名称并按下回车进行搜索"},
        {"分组框1", Group, nullptr, {8, 535, 152, 158}, ""},
        {"分组框4", Group, nullptr, {165, 535, 1131, 40}, "当前选中游戏的价格排序"},
        {"分组框2", Group, nullptr, {166, 590, 762, 103}, "汇率设置 - 1人民币"},
        {"分组框3",
         Group,
         nullptr,
         {936, 589, 361, 104},
         "个别区域版本可能不包含部分语言,请进入网页查看"},
        {"ex_", Combo, nullptr, {578, 586, 120, 20}, "汇率接口:IP138"},
        {"按钮2", Button, nullptr, {710, 584, 106, 24}, "更新汇率"},
        {"组合框1", Combo, "分组框1", {13, 13, 120, 20}, "按是否打折排序"},
        {"rmbonly", Radio, "分组框1", {13, 40, 128, 24}, "仅显示人民币价格"},
        {"sourceonly", Radio, "分组框1", {13, 65, 128, 24}, "仅显示原币种价格"},
        {"sourceandrmb", Radio, "分组框1", {13, 93, 131, 24}, "显示原币种与人民币"},
        {"按钮3", Button, "分组框1", {8, 119, 60, 32}, "关于"},
        {"按钮1", Button, "分组框1", {81, 119, 60, 32}, "退出"},
        {"price", Label, "分组框4", {8, 13, 1115, 21}, ""},
        {"语言", Label, "分组框3", {16, 24, 327, 63}, "该游戏支持的语言"},
    };
    for (const Designed& d : controls) {
        SCOPED_TRACE(d.name);
        QWidget* widget = window.control(d.name);
        ASSERT_NE(widget, nullptr);
        const QWidget* expectedParent = d.parent ? window.control(d.parent) : &window;
        EXPECT_EQ(widget->parentWidget(), expectedParent);
        EXPECT_EQ(widget->geometry(), d.place);
        switch (d.kind) {
        case List:
            EXPECT_NE(qobject_cast<QTreeView*>(widget), nullptr);
            break;
        case Edit:
            EXPECT_NE(qobject_cast<QLineEdit*>(widget), nullptr);
            break;
        case Group:
            EXPECT_NE(qobject_cast<QGroupBox*>(widget), nullptr);
            break;
        case Combo:
            EXPECT_NE(qobject_cast<QComboBox*>(widget), nullptr);
            break;
        case Radio:
            EXPECT_NE(qobject_cast<QRadioButton*>(widget), nullptr);
            break;
        case Button:
            EXPECT_NE(qobject_cast<QAbstractButton*>(widget), nullptr);
            break;
        case Label:
            EXPECT_NE(qobject_cast<QLabel*>(widget), nullptr);
            break;
        }
        if (d.text) {
            EXPECT_EQ(window.controlText(d.name), d.text);
        }
        EXPECT_TRUE(window.isControlEnabled(d.name));
    }
    // The search box and the two controls on the rate box's edge lie above what they cover.
    const auto above = [&](const char* top, const char* below) {
        return window.childAt(window.control(top)->geometry().center()) != window.control(below);
    };
    EXPECT_TRUE(above("编辑框1", "超级列表框1"));
    EXPECT_TRUE(above("ex_", "分组框2"));
    EXPECT_TRUE(above("按钮2", "分组框2"));
    // The client area holds every control.
    for (QWidget* child : window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow()) {
            EXPECT_TRUE(window.rect().contains(child->geometry()))
                << child->objectName().toStdString();
        }
    }
}

TEST_F(MainWindowTest, InitialStates) {
    EXPECT_EQ(window.caption(), "Pricewren Ver.");
    EXPECT_TRUE(window.isChecked("rmbonly"));
    EXPECT_FALSE(window.isChecked("sourceonly"));
    EXPECT_FALSE(window.isChecked("sourceandrmb"));
    EXPECT_EQ(window.selectedItem("ex_"), 1);
    EXPECT_EQ(window.selectedItem("组合框1"), 3);
    EXPECT_EQ(window.selectedItem("rmbonly"), -1) << "not a drop-down list";
    EXPECT_EQ(window.controlText("no such control"), "");
    const auto items = [&](const char* name) {
        QStringList texts;
        auto* box = qobject_cast<QComboBox*>(window.control(name));
        for (int i = 0; i < box->count(); ++i) {
            texts << box->itemText(i);
        }
        return texts;
    };
    EXPECT_EQ(items("ex_"), (QStringList{q("汇率接口:123CHA"), q("汇率接口:IP138"),
                                         q("汇率接口:91guzhi"), q("汇率接口:55cha")}));
    EXPECT_EQ(items("组合框1"), (QStringList{q("按发行日期排序"), q("按销售类型排序"),
                                             q("按游戏名称排序"), q("按是否打折排序")}));
}

TEST_F(MainWindowTest, RateFields) {
    struct Field {
        const char* currency;
        int labelX, labelY, labelWidth, editX, editY, editWidth;
    };
    const Field fields[] = {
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
    QWidget* box = window.control("分组框2");
    int labels = 0;
    for (const Field& f : fields) {
        SCOPED_TRACE(f.currency);
        const std::string editName = std::string(f.currency) + "_edit";
        auto* edit = qobject_cast<QLineEdit*>(window.control(editName));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->parentWidget(), box);
        EXPECT_EQ(edit->geometry(), QRect(f.editX, f.editY, f.editWidth, 16));
        EXPECT_EQ(window.controlText(editName), "");
        for (QLabel* label : box->findChildren<QLabel*>()) {
            if (label->text() == q(f.currency)) {
                ++labels;
                EXPECT_EQ(label->geometry(), QRect(f.labelX, f.labelY, f.labelWidth, 16));
            }
        }
        // The fields are written from worker threads.
        platform::runBlockingOffGui([&] { window.setControlText(editName, "4.35"); });
        EXPECT_EQ(edit->text(), QStringLiteral("4.35"));
    }
    EXPECT_EQ(labels, 23);
    EXPECT_EQ(box->findChildren<QLineEdit*>().size(), 23);
}

TEST_F(MainWindowTest, ListColumns) {
    struct Column {
        const char* title;
        int width;
        bool picture;
    };
    const Column columns[] = {
        {"offerId", 0, false},   {"类型", 80, true},      {"名称(EN)", 0, false},
        {"游戏名称", 200, true}, {"offerPath", 0, false}, {"releaseDate", 0, false},
        {"台湾", 100, true},     {"香港", 100, true},     {"韩国", 100, true},
        {"新加坡", 100, true},   {"日本", 100, true},     {"俄罗斯", 100, true},
        {"泰国", 100, true},     {"美元区", 100, true},   {"欧元区", 100, true},
        {"英国", 100, true},     {"澳洲", 100, true},     {"波兰", 100, true},
        {"瑞典", 100, true},     {"挪威", 100, true},     {"巴西", 100, true},
        {"印度", 100, true},     {"南非", 100, true},     {"加拿大", 100, true},
        {"菲律宾", 100, true},   {"马来西亚", 100, true}, {"阿根廷", 100, true},
        {"土耳其", 100, true},   {"越南", 100, true},     {"language", 0, false},
        {"ID", 0, false},
    };
    QTreeView* view = window.gameListView();
    QAbstractItemModel* model = view->model();
    ASSERT_EQ(model->columnCount(), 31);
    EXPECT_EQ(view->selectionMode(), QAbstractItemView::ExtendedSelection);
    std::set<qint64> pictures;
    for (int c = 0; c < 31; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(),
                  q(columns[c].title));
        EXPECT_EQ(view->header()->sectionSize(c), columns[c].width);
        EXPECT_FALSE(view->header()->isSectionHidden(c));
        const QVariant picture = model->headerData(c, Qt::Horizontal, Qt::DecorationRole);
        EXPECT_EQ(picture.isValid(), columns[c].picture);
        if (picture.isValid()) {
            const QPixmap pixmap = picture.value<QPixmap>();
            EXPECT_EQ(pixmap.size(), QSize(16, 15));
            pictures.insert(pixmap.cacheKey());
        }
        const auto alignment =
            model->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>();
        EXPECT_TRUE(alignment & Qt::AlignLeft);
    }
    EXPECT_EQ(pictures.size(), 25u) << "every picture column shows a picture of its own";
}

TEST_F(MainWindowTest, HeaderPicturesByNumber) {
    // Column and the number of its picture in the header's picture list: the magnifying glass
    // (19) on the type, the store logo (18) on the name, the flags 0-17 and 20-24 on the
    // region columns in order; 25 is a flag no column shows.
    struct Case {
        int column;
        int picture;
    };
    const Case cases[] = {
        {1, 19},  {3, 18},  {6, 0},   {7, 1},   {8, 2},   {9, 3},   {10, 4},  {11, 5},  {12, 6},
        {13, 7},  {14, 8},  {15, 9},  {16, 10}, {17, 11}, {18, 12}, {19, 13}, {20, 14}, {21, 15},
        {22, 16}, {23, 17}, {24, 20}, {25, 21}, {26, 22}, {27, 23}, {28, 24},
    };
    const std::vector<QPixmap> pictures = makeHeaderPictures();
    ASSERT_EQ(pictures.size(), 26u);
    QAbstractItemModel* model = window.gameListView()->model();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        const QImage shown = model->headerData(c.column, Qt::Horizontal, Qt::DecorationRole)
                                 .value<QPixmap>()
                                 .toImage();
        EXPECT_EQ(shown, pictures[c.picture].toImage());
        for (int other = 0; other < 26; ++other) {
            if (other != c.picture) {
                EXPECT_NE(shown, pictures[other].toImage()) << "also looks like picture " << other;
            }
        }
    }
}

TEST_F(MainWindowTest, HiddenColumnsCanBeDraggedOpen) {
    window.show();
    QHeaderView* header = window.gameListView()->header();
    // Column 2 (width 0) sits at the right edge of column 1; dragging that edge to the right
    // opens one of the two, and dragging it again opens the other one.
    const auto drag = [&](int fromX, int toX) {
        const int y = header->height() / 2;
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(fromX, y),
                          header->mapToGlobal(QPointF(fromX, y)), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &press);
        QMouseEvent move(QEvent::MouseMove, QPointF(toX, y), header->mapToGlobal(QPointF(toX, y)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &move);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(toX, y),
                            header->mapToGlobal(QPointF(toX, y)), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &release);
    };
    const int edge = header->sectionPosition(2);
    ASSERT_EQ(edge, 80);
    drag(edge, edge + 60);
    drag(header->sectionPosition(2) + header->sectionSize(2),
         header->sectionPosition(2) + header->sectionSize(2) + 60);
    EXPECT_GT(header->sectionSize(2), 0) << "column 1: " << header->sectionSize(1);
}

TEST_F(MainWindowTest, QueryMenuPopsUpOverTheList) {
    QMenu* menu = window.queryMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), q("查询"));
    QStringList texts;
    for (QAction* action : menu->actions()) {
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    EXPECT_EQ(texts, (QStringList{q("查询选中游戏的价格"), q("输入网址查询"), QStringLiteral("-"),
                                  q("在网页中查看")}));
    EXPECT_EQ(window.queryPricesAction(), menu->actions()[0]);
    EXPECT_EQ(window.openStorePageAction(), menu->actions()[3]);
    window.show();
    QTreeView* view = window.gameListView();
    emit view->customContextMenuRequested(QPoint(40, 40));
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
}

TEST_F(MainWindowTest, WindowStateFromAWorker) {
    platform::runBlockingOffGui([&] {
        window.setCaption("当前正在加载数据...请稍候!");
        window.setWindowEnabled(false);
        window.setControlText("price", "<b>plain</b>");
        window.setControlText("分组框2", "汇率设置 - 1人民币 - 本地汇率最后更新时间: 无");
        window.setControlEnabled("按钮2", false);
    });
    EXPECT_EQ(window.windowTitle(), q("当前正在加载数据...请稍候!"));
    EXPECT_FALSE(window.isWindowEnabled());
    EXPECT_FALSE(window.gameListView()->isEnabled()) << "the whole window, list included";
    auto* price = qobject_cast<QLabel*>(window.control("price"));
    EXPECT_EQ(price->text(), QStringLiteral("<b>plain</b>"));
    EXPECT_EQ(price->textFormat(), Qt::PlainText);
    EXPECT_EQ(window.controlText("分组框2"), "汇率设置 - 1人民币 - 本地汇率最后更新时间: 无");
    window.setWindowEnabled(true);
    EXPECT_FALSE(window.isControlEnabled("按钮2"));
    EXPECT_TRUE(window.isControlEnabled("按钮3"));
}

TEST(ExitButtonDeathTest, EndsTheProgramThroughTheExitRoutine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            test::testApp();
            MainWindow window;
            platform::setExitRoutine([] { std::fprintf(stderr, "exit routine ran\n"); });
            platform::setEndProgramHook([](int code) {
                std::fprintf(stderr, "ended with %d\n", code);
                std::fflush(stderr);
                std::_Exit(42);
            });
            qobject_cast<QAbstractButton*>(window.control("按钮1"))->click();
            std::fprintf(stderr, "still running\n");
            std::_Exit(1);
        },
        ::testing::ExitedWithCode(42),
        ::testing::AllOf(::testing::HasSubstr("exit routine ran\nended with 0"),
                         ::testing::Not(::testing::HasSubstr("still running"))));
}

TEST(CloseDeathTest, ClosingTheProgramsWindowEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            test::testApp();
            MainWindow window;
            window.setClosingEndsProgram(true);
            platform::setExitRoutine([] { std::fprintf(stderr, "exit routine ran\n"); });
            window.show();
            window.close();
            std::_Exit(1);
        },
        ::testing::ExitedWithCode(0), "exit routine ran");
}

} // namespace
} // namespace pricewren
