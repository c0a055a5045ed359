#include "tests/platform/test_app.h"
#include "ui/message_box.h"

#include <QApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace pricewren::ui {
namespace {

class BoxesTest : public ::testing::Test {
protected:
    void SetUp() override { test::testApp(); }
    void TearDown() override {
        setMessageHook({});
        setInputHook({});
    }
};

// Calls `answer` with the first modal dialog that opens (polled on the GUI thread).
void answerNextModal(std::function<void(QWidget&)> answer) {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer = std::move(answer)] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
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
    messageBox("商店数据加载失败,请重试!", "错误", Icon::Error);
    messageBox("<b>not bold</b>", "提示");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].text, "商店数据加载失败,请重试!");
    EXPECT_EQ(seen[0].title, "错误");
    EXPECT_EQ(seen[0].icon, Icon::Error);
    EXPECT_EQ(seen[1].text, "<b>not bold</b>");
    EXPECT_EQ(seen[1].icon, Icon::None);
}

TEST_F(BoxesTest, RealBoxIsPlainTextWithOneOkButton) {
    struct Seen {
        QString text, title;
        Qt::TextFormat format = Qt::AutoText;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
    } seen;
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
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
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
        setMainWindow(&window);
        bool boxEnabled = false;
        bool keyReached = false;
        answerNextModal([&](QWidget& modal) {
            boxEnabled = modal.isEnabled();
            // The user presses Enter: the OK button takes it and closes the box.
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(&modal, &enter);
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
            c.accept ? dialog->accept() : dialog->reject();
        });
        std::string answer;
        answer = inputBox("请输入网址", "提示");
        EXPECT_EQ(answer, c.expected);
        EXPECT_EQ(prompt, QString::fromUtf8("请输入网址"));
    }
}

TEST_F(BoxesTest, InputHookAnswersInsteadOfAPerson) {
    std::string askedPrompt, askedTitle;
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
