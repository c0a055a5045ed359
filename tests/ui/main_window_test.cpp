/*
 * Drives a real MainWindow to check its designed controls and their arrangement, its initial
 * states, the rate fields, the list columns and header pictures, the query menu, and how the exit
 * button and closing end the program. Each fixture test gets a fresh window. Its app member is
 * declared first, so it is constructed before the window and destroyed after it. Tests find
 * controls by their designed names through control(), read them through controlText, isChecked and
 * selectedItem, and measure places only after show and processEvents have let the layout run. The
 * two death tests build their own app and window in a child process and replace the exit routine
 * and end-program hook to see how the program ends.
 */
#include "platform/platform.h"
#include "tests/platform/test_app.h"
#include "ui/about_box.h"
#include "ui/game_list_columns.h"
#include "ui/game_list_model.h"
#include "ui/header_pictures.h"
#include "ui/main_window.h"
#include "ui/rate_field.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeView>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace pricewren {
namespace {

class MainWindowTest : public ::testing::Test {
protected:
    // Declared before window, so it is constructed before the window and destroyed after it.
    test::UsesApp app_;
    MainWindow window;
};

// Converts a UTF-8 literal to QString for comparing the non-ASCII titles and items below.
QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Where a control lies in the window's coordinates.
QRect placeIn(const QWidget& window, const QWidget* widget) {
    // mapTo adds the offsets of every parent up to the window. A button at (10,20) in a group
    // placed at (300,400) on the window comes out at (310,420), so controls under different
    // parents can be compared.
    return QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size());
}

// For each designed control, checks that it exists under its name, has the designed parent and
// widget class, shows the designed text and starts enabled. It must also lie wholly inside the
// window with a non-empty size; then the relative arrangement of the controls is checked.
TEST_F(MainWindowTest, DesignedControls) {
    enum Kind { List, Edit, Group, Combo, Radio, Button, Label };
    struct Designed {
        const char* name;
        Kind kind;
        const char* parent; // nullptr: the window's own arrangement (the list, the panel)
        const char* text;   // caption, text or selected item; nullptr: not checked
    };
    // Parents are looked up by name like the controls themselves, so 状态栏 must also resolve through
    // window.control().
    const Designed controls[] = {
        {"超级列表框1", List, nullptr, nullptr},
        {"编辑框1", Edit, nullptr, "输入游戏的部分名称并按下回车进行搜索"},
        {"分组框1", Group, nullptr, ""},
        {"分组框4", Group, nullptr, "当前选中游戏的价格排序"},
        {"分组框2", Group, nullptr, "汇率设置 - 1人民币"},
        {"分组框3", Group, nullptr, "个别区域版本可能不包含部分语言,请进入网页查看"},
        {"ex_", Combo, "分组框2", "汇率接口:欧洲央行"},
        {"按钮2", Button, "分组框2", "更新汇率"},
        {"组合框1", Combo, "分组框1", "按是否打折排序"},
        {"rmbonly", Radio, "分组框1", "仅显示人民币价格"},
        {"sourceonly", Radio, "分组框1", "仅显示原币种价格"},
        {"sourceandrmb", Radio, "分组框1", "显示原币种与人民币"},
        {"按钮3", Button, "分组框1", "关于"},
        {"按钮1", Button, "分组框1", "退出"},
        {"price", Label, "分组框4", ""},
        {"语言", Label, "分组框3", "该游戏支持的语言"},
        {"status", Label, "状态栏", ""},
    };
    // Shown first so that the layouts assign real geometry before anything is measured.
    window.show();
    // Wide enough for the whole panel: on a narrower screen it scrolls (see below).
    window.resize(1400, 820);
    // Lets the resize and layout events run before any geometry is read.
    QApplication::processEvents();
    // The host of the groups, and the second allowed parent for entries with no designed parent.
    const QWidget* panel = window.control("panelHost");
    ASSERT_NE(panel, nullptr);
    for (const Designed& d : controls) {
        SCOPED_TRACE(d.name);
        QWidget* widget = window.control(d.name);
        ASSERT_NE(widget, nullptr);
        if (d.parent != nullptr) {
            // The control must be a direct child of the named parent, not sit inside some
            // intermediate widget.
            EXPECT_EQ(widget->parentWidget(), window.control(d.parent));
        } else {
            // The list, search box and status bar sit on the window; the groups in its panel.
            EXPECT_TRUE(widget->parentWidget() == &window || widget->parentWidget() == panel);
        }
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
            // QAbstractButton accepts any button class, so only being a button is required.
            EXPECT_NE(qobject_cast<QAbstractButton*>(widget), nullptr);
            break;
        case Label:
            EXPECT_NE(qobject_cast<QLabel*>(widget), nullptr);
            break;
        }
        // A nullptr text skips this check, while an empty string requires the text to be empty.
        if (d.text) {
            EXPECT_EQ(window.controlText(d.name), d.text);
        }
        // Every designed control starts enabled.
        EXPECT_TRUE(window.isControlEnabled(d.name));
        // Every control lies inside the window and is not squeezed to nothing.
        EXPECT_TRUE(window.rect().contains(placeIn(window, widget)));
        EXPECT_GT(widget->width(), 0);
        EXPECT_GT(widget->height(), 0);
    }

    // The designed arrangement, as relations between the controls' places.
    enum Relation { Above, LeftOf, Inside };
    struct Arranged {
        const char* a;
        Relation relation;
        const char* b;
    };
    // 新台币_edit is a rate field checked in RateFields; here it places the rate-source combo box
    // above the fields.
    const Arranged arrangement[] = {
        {"超级列表框1", Above, "分组框1"},
        {"超级列表框1", Above, "分组框4"},
        {"编辑框1", Inside, "超级列表框1"},
        {"分组框1", LeftOf, "分组框4"},
        {"分组框1", LeftOf, "分组框2"},
        {"分组框4", Above, "分组框2"},
        {"分组框4", Above, "分组框3"},
        {"分组框2", LeftOf, "分组框3"},
        {"组合框1", Above, "rmbonly"},
        {"rmbonly", Above, "sourceonly"},
        {"sourceonly", Above, "sourceandrmb"},
        {"sourceandrmb", Above, "按钮3"},
        {"按钮3", LeftOf, "按钮1"},
        {"ex_", LeftOf, "按钮2"},
        {"ex_", Above, "新台币_edit"},
        {"分组框1", Above, "status"},
        {"分组框2", Above, "status"},
    };
    for (const Arranged& r : arrangement) {
        SCOPED_TRACE(std::string(r.a) + " / " + r.b);
        const QRect a = placeIn(window, window.control(r.a));
        const QRect b = placeIn(window, window.control(r.b));
        switch (r.relation) {
        case Above:
            // QRect::bottom() is top + height - 1, so a one-pixel overlap still passes. A control
            // at top 0 with height 10 has bottom 9, which passes against a neighbour at top 9 or
            // 10.
            EXPECT_LE(a.bottom(), b.top());
            break;
        case LeftOf:
            EXPECT_LE(a.right(), b.left());
            break;
        case Inside:
            // Containment is tested on window coordinates, so the search box must lie fully within
            // the list's rectangle.
            EXPECT_TRUE(b.contains(a));
            // In the lower right corner.
            EXPECT_GT(a.center().x(), b.center().x());
            EXPECT_GT(a.center().y(), b.center().y());
            break;
        }
    }
}

// At 150 % a 1366×768 laptop screen is 910 pixels wide: the window fits it, its list keeps
// the whole width and the panel below scrolls sideways; given room, the panel shows whole.
TEST_F(MainWindowTest, TheWindowFitsANarrowScreenAndItsPanelScrolls) {
    // Measured before showing, so the window's own layout must allow the 910-pixel width.
    EXPECT_LE(window.minimumSizeHint().width(), 910);
    window.show();
    // Once shown, the window is brought inside the (small) offscreen screen; the user resizes
    // it afterwards.
    for (QElapsedTimer shown; !shown.isValid() || shown.elapsed() < 400;) {
        if (!shown.isValid()) {
            shown.start();
        }
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    window.resize(900, 700);
    QApplication::processEvents();
    // The resize is honoured exactly, which requires a minimum width of at most 900.
    EXPECT_EQ(window.width(), 900);
    auto* scroller = window.findChild<QScrollArea*>(q("panelScroller"));
    ASSERT_NE(scroller, nullptr);
    // The panel needs more than 900 pixels, so its scroll area shows a horizontal bar that has
    // room to scroll.
    EXPECT_TRUE(scroller->horizontalScrollBar()->isVisible());
    EXPECT_GT(scroller->horizontalScrollBar()->maximum(), 0);
    // The panel is shown whole in height: nothing of it is cut off below.
    EXPECT_GE(scroller->viewport()->height(),
              window.control("panelHost")->minimumSizeHint().height());
    // The list keeps the window's width.
    EXPECT_GE(window.gameListView()->width(), 900 - 20);

    // At the size used in DesignedControls the whole panel fits, so the bar hides.
    window.resize(1400, 820);
    QApplication::processEvents();
    EXPECT_FALSE(scroller->horizontalScrollBar()->isVisible());
}

// Checks the states set at construction, before the window is shown.
TEST_F(MainWindowTest, InitialStates) {
    EXPECT_EQ(window.caption(), "Pricewren Ver.");
    EXPECT_TRUE(window.isChecked("rmbonly"));
    EXPECT_FALSE(window.isChecked("sourceonly"));
    EXPECT_FALSE(window.isChecked("sourceandrmb"));
    // Indexes are zero-based: 4 is the last of the five rate sources listed below, and 3 is the
    // last of the four sort orders.
    EXPECT_EQ(window.selectedItem("ex_"), 4);
    EXPECT_EQ(window.selectedItem("组合框1"), 3);
    EXPECT_EQ(window.selectedItem("rmbonly"), -1) << "not a drop-down list";
    // An unknown control name yields an empty text rather than a failure.
    EXPECT_EQ(window.controlText("no such control"), "");
    // Collects every item text of a named combo box; the control must exist and be a QComboBox.
    const auto items = [&](const char* name) {
        QStringList texts;
        auto* box = qobject_cast<QComboBox*>(window.control(name));
        for (int i = 0; i < box->count(); ++i) {
            texts << box->itemText(i);
        }
        return texts;
    };
    EXPECT_EQ(items("ex_"),
              (QStringList{q("汇率接口:123CHA"), q("汇率接口:IP138"), q("汇率接口:91guzhi"),
                           q("汇率接口:55cha"), q("汇率接口:欧洲央行")}));
    EXPECT_EQ(items("组合框1"), (QStringList{q("按发行日期排序"), q("按销售类型排序"),
                                             q("按游戏名称排序"), q("按是否打折排序")}));
}

// Each of the 23 rate fields must exist inside the rate group, start empty and have a buddy label
// on its left on the same line. The fields must line up in a grid of 3 rows by 8 columns and
// accept a text set by the program.
TEST_F(MainWindowTest, RateFields) {
    struct Field {
        const char* currency;
        int row;    // three rows
        int column; // and eight columns of a label and its field
    };
    // Column 7 has fields only in rows 1 and 2, so the grid holds 23 fields instead of 24.
    const Field fields[] = {
        {"新台币", 0, 0},     {"港币", 1, 0},     {"韩元", 2, 0},       {"新元", 0, 1},
        {"日元", 1, 1},       {"卢布", 2, 1},     {"泰铢", 0, 2},       {"美元", 1, 2},
        {"欧元", 2, 2},       {"英镑", 0, 3},     {"澳元", 1, 3},       {"兹罗提", 2, 3},
        {"瑞典克朗", 0, 4},   {"挪威克朗", 1, 4}, {"雷亚尔", 2, 4},     {"印度卢比", 0, 5},
        {"南非兰特", 1, 5},   {"加元", 2, 5},     {"菲律宾比索", 0, 6}, {"阿根廷比索", 1, 6},
        {"土耳其里拉", 2, 6}, {"林吉特", 1, 7},   {"越南盾", 2, 7},
    };
    window.show();
    QWidget* box = window.control("分组框2");
    std::map<int, int> rowTop;
    std::map<int, int> columnLeft;
    int labels = 0;
    for (const Field& f : fields) {
        SCOPED_TRACE(f.currency);
        const std::string editName = std::string(f.currency) + "_edit";
        auto* edit = qobject_cast<QLineEdit*>(window.control(editName));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->parentWidget(), box);
        EXPECT_EQ(window.controlText(editName), "");
        // Every label of the group is scanned for the caption, so a duplicated caption would be
        // counted twice and break the total of 23 below.
        for (QLabel* label : box->findChildren<QLabel*>()) {
            if (label->text() == q(f.currency)) {
                ++labels;
                EXPECT_EQ(label->buddy(), edit);
                EXPECT_LE(label->geometry().right(), edit->geometry().left());
                // Centres within 2 pixels of each other count as the same line.
                EXPECT_NEAR(label->geometry().center().y(), edit->geometry().center().y(), 2);
            }
        }
        // Fields of one row share their top, fields of one column their left edge.
        const auto top = rowTop.emplace(f.row, edit->y()).first->second;
        const auto left = columnLeft.emplace(f.column, edit->x()).first->second;
        EXPECT_EQ(edit->y(), top);
        EXPECT_EQ(edit->x(), left);
        // 4.35 is a valid rate, so the field keeps it unchanged.
        window.setControlText(editName, "4.35");
        EXPECT_EQ(edit->text(), QStringLiteral("4.35"));
    }
    EXPECT_EQ(labels, 23);
    // 23 rate fields; the card fee's spin box is the group's only other text input.
    EXPECT_EQ(box->findChildren<RateField*>().size(), 23);
    // 24 is the 23 rate fields plus the QLineEdit inside the spin box, which findChildren also
    // returns.
    EXPECT_EQ(box->findChildren<QLineEdit*>().size(), 24);
    EXPECT_LT(rowTop[0], rowTop[1]);
    EXPECT_LT(rowTop[1], rowTop[2]);
    // Column edges must grow strictly from column 0 to column 7.
    for (int c = 0; c + 1 < 8; ++c) {
        EXPECT_LT(columnLeft[c], columnLeft[c + 1]);
    }
}

TEST_F(MainWindowTest, RateFieldsTakeOnlyRateTextsAndShowTheirStart) {
    struct Case {
        const char* typed;
        const char* kept; // what the field holds after the keys
        bool marked;      // shown as no rate, with a tool tip naming the currency
    };
    // Each key is sent separately, so every character passes the field's input check on its own.
    // In 1.2.3 the second dot is refused, which leaves 1.23, and in -5 the minus is refused. 12.
    // is kept but marked, since it ends in a dot.
    const Case cases[] = {
        {"4.52", "4.52", false},       {"0.128336", "0.128336", false},
        {"3459.21", "3459.21", false}, {"12a.5", "12.5", false},
        {"1.2.3", "1.23", false},      {"-5", "5", false},
        {"12.", "12.", true},          {"", "", false},
    };
    window.show();
    auto* field = qobject_cast<QLineEdit*>(window.control("新台币_edit"));
    ASSERT_NE(field, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Cleared per case, so no text carries over from the previous case.
        field->clear();
        field->setFocus();
        for (const char* key = c.typed; *key != '\0'; ++key) {
            // With key code 0 the line edit inserts the event's text, so each character arrives as
            // if it had been typed.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QLatin1Char(*key)));
            QApplication::sendEvent(field, &press);
        }
        EXPECT_EQ(field->text().toStdString(), c.kept);
        // Marked means the tool tip names the currency; an empty field is not marked.
        EXPECT_EQ(field->toolTip().contains(QString::fromUtf8("新台币")), c.marked);
    }
    // A text put in by the program is kept, but marked while it is no rate.
    window.setControlText("新台币_edit", "abc");
    EXPECT_EQ(field->text(), QStringLiteral("abc"));
    EXPECT_TRUE(field->toolTip().contains(QString::fromUtf8("新台币")));
    window.setControlText("新台币_edit", "4.35");
    // A valid rate set by the program clears the tool tip entirely.
    EXPECT_TRUE(field->toolTip().isEmpty());

    // Typed to its end, then left: the field shows its value from the first digit.
    field->setFocus();
    field->setText(QStringLiteral("3459.21"));
    // end(false) moves the cursor to the end without selecting anything, as after typing.
    field->end(false);
    ASSERT_GT(field->cursorPosition(), 0);
    // Focus is moved to another field and a FocusOut is then sent directly, so the field receives
    // its focus-out.
    window.control("港币_edit")->setFocus();
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &out);
    // After leaving the field the cursor is at 0, so a long value is shown from its first digit.
    EXPECT_EQ(field->cursorPosition(), 0);
}

TEST_F(MainWindowTest, ListColumns) {
    // A price column fits its title and the widest text of the display mode; the type column
    // keeps at least its own width and fits a watched row's mark with every flag.
    constexpr int fitted = -1;
    constexpr int typeFitted = -2;
    struct Column {
        const char* title;
        int width;
        bool picture;
    };
    const Column columns[] = {
        {"offerId", 0, false},    {"类型", typeFitted, true}, {"名称(EN)", 0, false},
        {"游戏名称", 200, true},  {"offerPath", 0, false},    {"releaseDate", 0, false},
        {"台湾", fitted, true},   {"香港", fitted, true},     {"韩国", fitted, true},
        {"新加坡", fitted, true}, {"日本", fitted, true},     {"俄罗斯", fitted, true},
        {"泰国", fitted, true},   {"美元区", fitted, true},   {"欧元区", fitted, true},
        {"英国", fitted, true},   {"澳洲", fitted, true},     {"波兰", fitted, true},
        {"瑞典", fitted, true},   {"挪威", fitted, true},     {"巴西", fitted, true},
        {"印度", fitted, true},   {"南非", fitted, true},     {"加拿大", fitted, true},
        {"菲律宾", fitted, true}, {"马来西亚", fitted, true}, {"阿根廷", fitted, true},
        {"土耳其", fitted, true}, {"越南", fitted, true},     {"language", 0, false},
        {"ID", 0, false},
    };
    QTreeView* view = window.gameListView();
    QAbstractItemModel* model = view->model();
    // 31 columns: six leading ones, 23 region price columns, then language and ID.
    ASSERT_EQ(model->columnCount(), 31);
    EXPECT_EQ(view->selectionMode(), QAbstractItemView::ExtendedSelection);
    // Cache keys of the header pixmaps, used to count the distinct pictures.
    std::set<qint64> pictures;
    for (int c = 0; c < 31; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(),
                  q(columns[c].title));
        if (columns[c].width == typeFitted) {
            // The type column is at least 80 pixels and strictly wider than every text from
            // widestTypeTexts.
            EXPECT_GE(view->header()->sectionSize(c), 80);
            for (const QString& text : GameListColumns::widestTypeTexts()) {
                EXPECT_GT(view->header()->sectionSize(c),
                          view->fontMetrics().horizontalAdvance(text))
                    << text.toStdString();
            }
        } else if (columns[c].width == fitted) {
            // A fitted price column is at least its header's size hint and at least the width of
            // 2270.12 in the view's font.
            EXPECT_GE(view->header()->sectionSize(c), view->header()->sectionSizeHint(c));
            EXPECT_GE(view->header()->sectionSize(c),
                      view->fontMetrics().horizontalAdvance(QStringLiteral("2270.12")));
        } else {
            EXPECT_EQ(view->header()->sectionSize(c), columns[c].width);
        }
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
        // Alignment is tested as a flag, so AlignLeft combined with a vertical flag still passes.
        EXPECT_TRUE(alignment & Qt::AlignLeft);
    }
    // Copies of one pixmap share a cache key, so columns sharing a picture would bring the count
    // below 25.
    EXPECT_EQ(pictures.size(), 25u) << "every picture column shows a picture of its own";
}

TEST_F(MainWindowTest, ColumnsFitTheirTextsAndKeepWhatTheUserDragged) {
    window.show();
    QTreeView* view = window.gameListView();
    QHeaderView* header = view->header();
    // Held by reference, so the fit calls below act on the columns of the shown list.
    GameListColumns& columns = window.columnWidths();
    // Three rows with only an id and a short name; every other cell stays empty.
    std::vector<GameRow> rows(3);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i][column::offerId] = "r" + std::to_string(i);
        rows[i][column::displayName] = "Short " + std::to_string(i);
    }
    window.gameList().appendRows(rows);
    columns.fitNameColumn();
    const int shortNames = header->sectionSize(column::displayName);
    EXPECT_GE(shortNames, view->fontMetrics().horizontalAdvance(QStringLiteral("Short 0")));
    // Short names leave the column well under the one-third cap.
    EXPECT_LT(shortNames, view->viewport()->width() / 3);

    // A very long name: the column stops at a third of the list's width.
    window.gameList().setCell(1, column::displayName, std::string(400, 'W'));
    columns.fitNameColumn();
    // The cap is a third of the viewport width but never less than the header's size hint. With a
    // 900-pixel viewport, for example, the column becomes max(hint, 300).
    EXPECT_EQ(
        header->sectionSize(column::displayName),
        std::max(header->sectionSizeHint(column::displayName), view->viewport()->width() / 3));

    // Each display mode: its widest text fits the bold (cheapest) face.
    QFont bold = view->font();
    bold.setBold(true);
    const struct {
        const char* button;
        const char* widest;
    } modes[] = {
        {"sourceandrmb", "50485.00 (270.12)"}, {"sourceonly", "50485.00"}, {"rmbonly", "2270.12"}};
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.button);
        // Checking a mode's radio button alone must refit the price columns; no fit call is made.
        qobject_cast<QRadioButton*>(window.control(mode.button))->setChecked(true);
        for (int c = column::firstPrice; c <= column::lastPrice; ++c) {
            EXPECT_GT(header->sectionSize(c),
                      QFontMetrics(bold).horizontalAdvance(QString::fromUtf8(mode.widest)));
        }
    }
    // rmbonly was the last mode checked, so the columns must have shrunk below the widest combined
    // text.
    EXPECT_LT(header->sectionSize(column::firstPrice),
              QFontMetrics(bold).horizontalAdvance(QStringLiteral("50485.00 (270.12)")))
        << "back to the narrow mode, the columns are narrow again";

    // What the user drags stays through fits and mode changes.
    header->resizeSection(column::firstPrice + 2, 333);
    header->resizeSection(column::displayName, 111);
    qobject_cast<QRadioButton*>(window.control("sourceandrmb"))->setChecked(true);
    columns.fitNameColumn();
    EXPECT_EQ(header->sectionSize(column::firstPrice + 2), 333);
    EXPECT_EQ(header->sectionSize(column::displayName), 111);
    // Exactly the two resized columns are recorded, each keyed by its column with its width.
    EXPECT_EQ((columns.userWidths()),
              (std::map<int, int>{{column::displayName, 111}, {column::firstPrice + 2, 333}}));
}

TEST_F(MainWindowTest, TheCheapestPriceIsBoldAndTheDataRegionSaysSo) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, const char*>> prices; // region k (1..23), cell text
        int boldRegion;                                  // 0: none
    };
    const Case cases[] = {
        {"yuan in parentheses", {{1, "300 (70.5)"}, {2, "80 (69.99)"}, {3, "9000 (75)"}}, 2},
        {"equal amounts: the first region", {{1, "10"}, {2, "10"}, {3, "11"}}, 1},
        {"no rate and no price are no price", {{1, "5 (无汇率)"}, {2, " (0)"}, {3, "7"}}, 3},
        {"not priced", {{2, "1"}}, 0},
    };
    GameListModel& model = window.gameListModel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int row = model.appendRow(c.what);
        for (const auto& [region, text] : c.prices) {
            // Region k's cell is column k + 5, so region 1 is column 6, the first price column.
            model.setCell(row, region + 5, text);
        }
        for (int k = 1; k <= 23; ++k) {
            const QFont font = model.data(model.index(row, k + 5), Qt::FontRole).value<QFont>();
            EXPECT_EQ(font.bold(), k == c.boldRegion) << "region " << k;
        }
    }

    // Column 8 is region 3; its plain title is read before it is marked as the data region.
    const QString title = model.headerData(8, Qt::Horizontal, Qt::DisplayRole).toString();
    model.setDataRegionColumn(8);
    EXPECT_EQ(model.headerData(8, Qt::Horizontal, Qt::DisplayRole).toString(),
              title + QString::fromUtf8(" (数据区域)"));
    EXPECT_TRUE(model.headerData(8, Qt::Horizontal, Qt::ToolTipRole)
                    .toString()
                    .contains(QString::fromUtf8("数据区域")));
    // An unmarked column has no tool tip at all.
    EXPECT_FALSE(model.headerData(7, Qt::Horizontal, Qt::ToolTipRole).isValid());
    EXPECT_GE(window.gameListView()->header()->sectionSize(8),
              window.gameListView()->header()->sectionSizeHint(8))
        << "the longer title fits";
}

TEST(AboutBox, NamesTheVersionTheDataFolderAndTheLibrariesWithTheirLicences) {
    // The folder contains a space and the characters <, & and >, so escaping is tested both in the
    // link and in the shown text.
    const QString text =
        aboutText(QStringLiteral("1.4.1"), QStringLiteral("/home/user/.config/Pricewren <&>"));
    EXPECT_TRUE(text.contains(QStringLiteral("1.4.1")));
    // The folder is a link that opens it, and its name is shown as text, never as markup.
    EXPECT_TRUE(
        text.contains(QStringLiteral("href=\"file:///home/user/.config/Pricewren%20%3C&amp;%3E\"")))
        << text.toStdString();
    // In the visible link text all three characters are HTML-escaped.
    EXPECT_TRUE(text.contains(QStringLiteral("/home/user/.config/Pricewren &lt;&amp;&gt;</a>")));
    // Each library and each licence only has to appear somewhere in the text.
    for (const char* library : {"Qt 6", "libcurl", "zlib", "PCRE2", "OpenCC", "ICU", "SQLite"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(library))) << library;
    }
    for (const char* licence : {"LGPL 3", "curl 许可证", "zlib 许可证", "BSD", "Apache 许可证 2.0",
                                "Unicode 许可证", "公有领域"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(licence))) << licence;
    }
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
    // Pictures are compared as images, so equal pixels match even when the pixmaps are different
    // objects.
    const std::vector<QPixmap> pictures = makeHeaderPictures();
    ASSERT_EQ(pictures.size(), 26u);
    QAbstractItemModel* model = window.gameListView()->model();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        const QImage shown = model->headerData(c.column, Qt::Horizontal, Qt::DecorationRole)
                                 .value<QPixmap>()
                                 .toImage();
        EXPECT_EQ(shown, pictures[c.picture].toImage());
        // Each shown picture must differ from all 25 others, so two identical pictures in the list
        // would fail here.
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
    // The position of column 2 equals the width of column 1 only if column 0 is zero wide, as in 0
    // + 80 = 80.
    const int edge = header->sectionPosition(2);
    ASSERT_EQ(edge, header->sectionSize(1));
    drag(edge, edge + 60);
    // The second drag starts at column 2's current right edge, wherever the first drag left it.
    drag(header->sectionPosition(2) + header->sectionSize(2),
         header->sectionPosition(2) + header->sectionSize(2) + 60);
    // Passes if column 2 opened on either drag; the message reports column 1 to show which column
    // grew instead.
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
    // The query and store-page actions are the first and fourth entries, with the separator third.
    EXPECT_EQ(window.queryPricesAction(), menu->actions()[0]);
    EXPECT_EQ(window.openStorePageAction(), menu->actions()[3]);
    window.show();
    QTreeView* view = window.gameListView();
    // Emitting the signal directly acts like a right-click on the list, and the window must pop up
    // this same menu.
    emit view->customContextMenuRequested(QPoint(40, 40));
    EXPECT_TRUE(menu->isVisible());
    // Hidden so that the popup does not outlive the test.
    menu->hide();
}

TEST_F(MainWindowTest, WindowStateAsTheWiringSetsIt) {
    {
        window.setCaption("当前正在加载数据...请稍候!");
        window.setWindowEnabled(false);
        // The markup is kept literally, because the label uses the plain text format.
        window.setControlText("price", "<b>plain</b>");
        window.setControlText("分组框2", "汇率设置 - 1人民币 - 本地汇率最后更新时间: 无");
        window.setControlEnabled("按钮2", false);
    }
    EXPECT_EQ(window.windowTitle(), q("当前正在加载数据...请稍候!"));
    EXPECT_FALSE(window.isWindowEnabled());
    EXPECT_FALSE(window.gameListView()->isEnabled()) << "the whole window, list included";
    auto* price = qobject_cast<QLabel*>(window.control("price"));
    EXPECT_EQ(price->text(), QStringLiteral("<b>plain</b>"));
    EXPECT_EQ(price->textFormat(), Qt::PlainText);
    EXPECT_EQ(window.controlText("分组框2"), "汇率设置 - 1人民币 - 本地汇率最后更新时间: 无");
    // Re-enabling the window does not re-enable 按钮2, which was disabled on its own, while 按钮3 is
    // enabled again.
    window.setWindowEnabled(true);
    EXPECT_FALSE(window.isControlEnabled("按钮2"));
    EXPECT_TRUE(window.isControlEnabled("按钮3"));
}

TEST(ExitButtonDeathTest, EndsTheProgramThroughTheExitRoutine) {
    // The threadsafe style re-runs the test binary for the child, so the child builds its own app
    // and window.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with 42 only through the end-program hook; reaching the lines after the
    // click exits with 1 instead. The output must show the exit routine before the hook receives
    // code 0, and nothing printed after the click.
    EXPECT_EXIT(
        {
            test::testApp();
            MainWindow window;
            platform::setExitRoutine([] { std::fprintf(stderr, "exit routine ran\n"); });
            platform::setEndProgramHook([](int code) {
                std::fprintf(stderr, "ended with %d\n", code);
                std::fflush(stderr);
                // _Exit ends the process at once, without destructors or atexit handlers, so the
                // window is never torn down.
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
    // The window is set so that closing ends the program. close() must end the process with code 0
    // after the exit routine runs; falling through exits with 1 and fails the test.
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
