// The main window as a screen reader sees it: every input field and selector is found by the
// text of its label, through Qt's accessibility interfaces.

#include "tests/platform/test_app.h"
#include "ui/main_window.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace pricewren {
namespace {

struct Input {
    std::string name;        // accessible name
    std::string description; // accessible description
    std::string objectName;  // object name of the widget behind it
    QAccessible::Role role;
};

bool isInput(QAccessible::Role role) {
    switch (role) {
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::List:
        return true;
    default:
        return false;
    }
}

// Walks the accessible tree below the window. The game list's cells and a drop-down list's
// pop-up are parts of their control, not inputs of their own: the walk stops at them.
void collectInputs(QAccessibleInterface* node, std::vector<Input>& inputs) {
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        if (child == nullptr || !child->isValid()) {
            continue;
        }
        const QAccessible::Role role = child->role();
        if (isInput(role)) {
            const QObject* object = child->object();
            inputs.push_back({child->text(QAccessible::Name).toStdString(),
                              child->text(QAccessible::Description).toStdString(),
                              object ? object->objectName().toStdString() : std::string(), role});
            continue;
        }
        collectInputs(child, inputs);
    }
}

std::vector<Input> accessibleInputs(MainWindow& window) {
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&window);
    std::vector<Input> inputs;
    if (root != nullptr) {
        collectInputs(root, inputs);
    }
    return inputs;
}

class AccessibleNamesTest : public ::testing::Test {
protected:
    test::UsesApp app_;
    MainWindow window;
};

const char* const currencies[] = {
    "新台币",   "港币", "韩元",       "新元",       "日元",       "卢布",     "泰铢",   "美元",
    "欧元",     "英镑", "澳元",       "兹罗提",     "瑞典克朗",   "挪威克朗", "雷亚尔", "印度卢比",
    "南非兰特", "加元", "菲律宾比索", "阿根廷比索", "土耳其里拉", "林吉特",   "越南盾",
};

TEST_F(AccessibleNamesTest, EachCurrencyNamesExactlyOneRateField) {
    const std::vector<Input> inputs = accessibleInputs(window);
    ASSERT_FALSE(inputs.empty());
    for (const char* currency : currencies) {
        int found = 0;
        for (const Input& input : inputs) {
            if (input.name == currency) {
                ++found;
                EXPECT_EQ(input.objectName, std::string(currency) + "_edit");
                EXPECT_EQ(input.role, QAccessible::EditableText);
            }
        }
        EXPECT_EQ(found, 1) << currency;
    }
}

TEST_F(AccessibleNamesTest, OtherInputsCarryTheirPurpose) {
    // Qt on Linux names a drop-down list by its current item whatever its accessible name is;
    // there the purpose travels as the description. Elsewhere the name is the purpose.
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    constexpr bool selectorNamedByItem = true;
#else
    constexpr bool selectorNamedByItem = false;
#endif
    struct Expected {
        const char* objectName;
        const char* purpose;
        bool selector;
        const char* currentItem;
    };
    const std::vector<Expected> expected = {
        {"编辑框1", "输入游戏的部分名称并按下回车进行搜索", false, nullptr},
        {"超级列表框1", "游戏列表", false, nullptr},
        {"组合框1", "排序方式", true, "按是否打折排序"},
        {"ex_", "汇率接口", true, "汇率接口:欧洲央行"},
        {"homeCurrency", "本币", true, "人民币 CNY"},
        {"cardFeePercent", "手续费", false, nullptr},
    };
    const std::vector<Input> inputs = accessibleInputs(window);
    for (const Expected& want : expected) {
        SCOPED_TRACE(want.objectName);
        int found = 0;
        for (const Input& input : inputs) {
            if (input.objectName != want.objectName) {
                continue;
            }
            ++found;
            if (want.selector) {
                EXPECT_EQ(input.role, QAccessible::ComboBox);
                EXPECT_EQ(input.description, want.purpose);
                EXPECT_EQ(input.name, selectorNamedByItem ? want.currentItem : want.purpose);
            } else {
                EXPECT_EQ(input.name, want.purpose);
            }
        }
        EXPECT_EQ(found, 1);
        const QWidget* widget = window.control(want.objectName);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->accessibleName().toStdString(), want.purpose);
    }
}

TEST_F(AccessibleNamesTest, EveryInputHasItsOwnName) {
    const std::vector<Input> inputs = accessibleInputs(window);
    // 23 rate fields, the search box, three selectors, the card fee and the game list.
    EXPECT_EQ(inputs.size(), 29U);
    std::map<std::string, int> uses;
    for (const Input& input : inputs) {
        EXPECT_FALSE(input.name.empty()) << input.objectName;
        ++uses[input.name];
    }
    for (const auto& [name, count] : uses) {
        EXPECT_EQ(count, 1) << name;
    }
}

TEST_F(AccessibleNamesTest, NamesStayWhenTheTextsChange) {
    // Typing into the search box and filling the rates must not rename the fields.
    window.setControlText("编辑框1", "battlefield");
    window.setControlText("新台币_edit", "4.35");
    window.setControlText("分组框2", "汇率设置 - 1人民币 - 更新于2024-01-01");
    std::map<std::string, std::string> names;
    for (const Input& input : accessibleInputs(window)) {
        names[input.objectName] = input.name;
    }
    EXPECT_EQ(names["编辑框1"], "输入游戏的部分名称并按下回车进行搜索");
    EXPECT_EQ(names["新台币_edit"], "新台币");
}

} // namespace
} // namespace pricewren
