/*
 * Tests the message, choice and input boxes both through their hooks and as real Qt dialogs. Real
 * dialogs are answered by answerNextModal, a timer that waits for the next modal widget and acts
 * on it from inside that dialog's own event loop. runEventsUntil drives the loop for the choice
 * box, which returns before it is answered. The fixture creates the test app and clears all three
 * hooks after each test, so a hook from one test never answers another test's boxes. Cases that
 * call setMainWindow reset it to nullptr before their local QWidget is destroyed.
 */
#include "tests/platform/test_app.h"
#include "ui/message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace pricewren::ui {
namespace {

class BoxesTest : public ::testing::Test {
protected:
    void SetUp() override { test::testApp(); }
    void TearDown() override {
        setMessageHook({});
        setChoiceHook({});
        setInputHook({});
    }
};

// Calls `answer` with the first modal dialog that opens (polled on the GUI thread).
void answerNextModal(std::function<void(QWidget&)> answer) {
    // Parented to the application, so the timer outlives this function and fires inside the nested
    // event loop of the modal call that follows.
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer = std::move(answer)] {
        // Polled every 5 ms, because the box opens only after this function has returned and
        // activeModalWidget stays null until then.
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // The timer is stopped before answering, so a modal opened by the answer is not
            // answered again; deleteLater avoids deleting the timer inside its own slot.
            poll->stop();
            poll->deleteLater();
            answer(*modal);
        }
    });
    poll->start(5);
}

TEST_F(BoxesTest, MessageHookSeesEveryBox) {
    std::vector<MessageRecord> seen;
    setMessageHook([&](const MessageRecord& record) { seen.push_back(record); });
    // With a message hook set, no dialog has to be answered here and the calls return at once.
    messageBox("商店数据加载失败,请重试!", "错误", Icon::Error);
    messageBox("<b>not bold</b>", "提示");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].text, "商店数据加载失败,请重试!");
    EXPECT_EQ(seen[0].title, "错误");
    EXPECT_EQ(seen[0].icon, Icon::Error);
    EXPECT_EQ(seen[1].text, "<b>not bold</b>");
    // Leaving out the icon argument gives Icon::None.
    EXPECT_EQ(seen[1].icon, Icon::None);
}

TEST_F(BoxesTest, RealBoxIsPlainTextWithOneOkButton) {
    struct Seen {
        QString text, title;
        Qt::TextFormat format = Qt::AutoText;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
    } seen;
    // Runs inside messageBox's modal loop and copies what the box shows before accepting it, so
    // the checks below run after messageBox has returned.
    answerNextModal([&](QWidget& modal) {
        auto* box = qobject_cast<QMessageBox*>(&modal);
        ASSERT_NE(box, nullptr);
        seen = {box->text(), box->windowTitle(), box->textFormat(), box->icon(),
                box->standardButtons()};
        box->accept();
    });
    messageBox("<i>remote</i> & text", "发生错误", Icon::Error);
    EXPECT_EQ(seen.text, QStringLiteral("<i>remote</i> & text"));
    EXPECT_EQ(seen.title, QString::fromUtf8("发生错误"));
    // Plain text format: the markup and the ampersand are shown literally.
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    // Exactly one button, OK.
    EXPECT_EQ(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

// A fatal message comes while the main window is disabled (the catalog is being listed); the
// box must still take the user's answer.
TEST_F(BoxesTest, BoxOverADisabledMainWindowTakesInput) {
    struct Case {
        const char* name;
        bool windowEnabled;
    };
    const Case cases[] = {
        {"window disabled", false},
        {"window enabled", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.setEnabled(c.windowEnabled);
        // Boxes are parented to this window; even when it is disabled, the box itself must stay
        // enabled.
        setMainWindow(&window);
        bool boxEnabled = false;
        bool keyReached = false;
        answerNextModal([&](QWidget& modal) {
            boxEnabled = modal.isEnabled();
            // The user presses Enter: the OK button takes it and closes the box.
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(&modal, &enter);
            // The box being hidden right after Enter shows that the key reached its OK button.
            keyReached = !modal.isVisible();
            if (modal.isVisible()) {
                static_cast<QDialog&>(modal).reject(); // do not leave the test hanging
            }
        });
        messageBox("商店数据解析失败", "错误");
        EXPECT_TRUE(boxEnabled);
        EXPECT_TRUE(keyReached);
        setMainWindow(nullptr);
    }
}

// Lets the event loop run until the condition holds (a bound keeps a broken box from hanging).
bool runEventsUntil(const std::function<bool()>& condition) {
    // Gives up after at most 4000 rounds of up to 5 ms each, about 20 seconds. The final call
    // reports whether the condition was met.
    for (int round = 0; round < 4000 && !condition(); ++round) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return condition();
}

// The choice box does not wait: the call returns with the box open, and the answer (the button
// clicked, Enter on the default, Escape on the last) comes later through the event loop.
TEST_F(BoxesTest, RealChoiceBoxAnswersLaterWithTheButtonChosen) {
    enum class Act { ClickFirst, ClickSecond, PressEnter, PressEscape };
    struct Case {
        const char* name;
        Act act;
        int answer;
    };
    const Case cases[] = {
        {"重试 clicked", Act::ClickFirst, 0},
        {"退出 clicked", Act::ClickSecond, 1},
        {"Enter takes the default", Act::PressEnter, 0},
        {"Escape takes the last", Act::PressEscape, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        setMainWindow(&window);
        int answered = -1;
        // The window is the context, and the callback receives the index of the chosen button in
        // the list given.
        choiceBox("<b>商店数据加载失败</b>", "错误", {"重试", "退出"}, Icon::Error, &window,
                  [&](int button) { answered = button; });
        // Nothing has been answered yet: the box is open and the caller goes on.
        EXPECT_EQ(answered, -1);
        QMessageBox* box = nullptr;
        // The box opens later through the event loop, so it is polled for.
        ASSERT_TRUE(runEventsUntil([&] {
            box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            return box != nullptr;
        }));
        EXPECT_EQ(box->text(), QStringLiteral("<b>商店数据加载失败</b>"));
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->windowTitle(), QString::fromUtf8("错误"));
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        const QList<QAbstractButton*> buttons = box->buttons();
        ASSERT_EQ(buttons.size(), 2);
        QStringList labels;
        for (QAbstractButton* button : buttons) {
            labels << button->text();
        }
        EXPECT_TRUE(labels.contains(QString::fromUtf8("重试")));
        EXPECT_TRUE(labels.contains(QString::fromUtf8("退出")));
        // The first button is the default, so Enter answers 0, while Escape answers the last
        // button, 1.
        ASSERT_NE(box->defaultButton(), nullptr);
        EXPECT_EQ(box->defaultButton()->text(), QString::fromUtf8("重试"));
        const auto named = [&](const char* label) {
            for (QAbstractButton* button : buttons) {
                if (button->text() == QString::fromUtf8(label)) {
                    return button;
                }
            }
            return static_cast<QAbstractButton*>(nullptr);
        };
        switch (c.act) {
        case Act::ClickFirst:
            named("重试")->click();
            break;
        case Act::ClickSecond:
            named("退出")->click();
            break;
        case Act::PressEnter: {
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(box, &enter);
            break;
        }
        case Act::PressEscape: {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(box, &escape);
            break;
        }
        }
        ASSERT_TRUE(runEventsUntil([&] { return answered != -1; }));
        EXPECT_EQ(answered, c.answer);
        setMainWindow(nullptr);
    }
}

// Tests answer a choice box through the choice hook; without one, a message hook sees it and it
// is answered with its last button. Either way the answer comes from the event loop, and never
// once its context is gone.
TEST_F(BoxesTest, ChoiceHooksAnswerInsteadOfAPerson) {
    struct Case {
        const char* name;
        bool choiceHook;
        bool contextGone;
        int answer; // -1: none
    };
    const Case cases[] = {
        {"choice hook", true, false, 0},
        {"message hook only", false, false, 1},
        {"context gone", true, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<MessageRecord> seen;
        if (c.choiceHook) {
            setChoiceHook([&](const MessageRecord& record) {
                seen.push_back(record);
                return 0;
            });
        } else {
            setChoiceHook({});
        }
        setMessageHook([&](const MessageRecord& record) { seen.push_back(record); });
        auto context = std::make_unique<QObject>();
        int answered = -1;
        choiceBox("text", "title", {"重试", "退出"}, Icon::None, context.get(),
                  [&](int button) { answered = button; });
        EXPECT_EQ(answered, -1); // not from inside the call
        // Both hooks push to seen, yet only one record is expected, so the box is reported once
        // whichever hook handles it.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].text, "text");
        EXPECT_EQ(seen[0].title, "title");
        EXPECT_EQ(seen[0].buttons, (std::vector<std::string>{"重试", "退出"}));
        if (c.contextGone) {
            context.reset();
        }
        // Two rounds of the event loop deliver the answer; destroying the context first cancels
        // it, which leaves -1.
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_EQ(answered, c.answer);
    }
}

TEST_F(BoxesTest, RealInputBoxGivesTheTextOrEmptyWhenCancelled) {
    struct Case {
        bool accept;
        const char* typed;
        const char* expected;
    };
    const Case cases[] = {
        {true, "https://www.origin.com/usa/zh-tw/store/x",
         "https://www.origin.com/usa/zh-tw/store/x"},
        {false, "typed but cancelled", ""},
    };
    for (const Case& c : cases) {
        QString prompt;
        answerNextModal([&](QWidget& modal) {
            auto* dialog = qobject_cast<QInputDialog*>(&modal);
            ASSERT_NE(dialog, nullptr);
            prompt = dialog->labelText();
            dialog->setTextValue(QString::fromUtf8(c.typed));
            // Accepting returns the typed text, while rejecting returns an empty string even
            // though text was typed.
            c.accept ? dialog->accept() : dialog->reject();
        });
        std::string answer;
        // inputBox runs its dialog modally, so the poll set up above answers it from within this
        // call.
        answer = inputBox("请输入网址", "提示");
        EXPECT_EQ(answer, c.expected);
        EXPECT_EQ(prompt, QString::fromUtf8("请输入网址"));
    }
}

TEST_F(BoxesTest, InputHookAnswersInsteadOfAPerson) {
    std::string askedPrompt, askedTitle;
    // The hook receives the prompt and the title; the initial text is not passed to it.
    setInputHook([&](std::string_view prompt, std::string_view title) {
        askedPrompt = prompt;
        askedTitle = title;
        return std::string("answer");
    });
    EXPECT_EQ(inputBox("prompt", "title", "initial"), "answer");
    EXPECT_EQ(askedPrompt, "prompt");
    EXPECT_EQ(askedTitle, "title");
}

} // namespace
} // namespace pricewren::ui
