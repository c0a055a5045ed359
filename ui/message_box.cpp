/*
 * Shows the program's message boxes, choice boxes and text input box over the registered main
 * window, unless a test hook set through the setters answers in place of a person. The three hooks
 * share one mutex; each entry point copies the hook it needs while holding the lock and calls it
 * only after releasing it. messageBox and inputBox block in the dialog's own exec loop. choiceBox
 * returns at once and reports the chosen index later through a queued call on its context object,
 * whether a hook or a person answers.
 */
#include "ui/message_box.h"

#include "ui/qt_text.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <algorithm>
#include <mutex>

namespace pricewren::ui {

namespace {

// Guards all three hooks; the main window pointer is not guarded by it.
std::mutex hookMutex;
std::function<void(const MessageRecord&)> messageHook;
std::function<int(const MessageRecord&)> choiceHook;
std::function<std::string(std::string_view, std::string_view)> inputHook;
// A QPointer reads back as null once the window is destroyed, so mainWindow then returns nullptr
// and boxes are made without a parent.
QPointer<QWidget> registeredMainWindow;

} // namespace

void setMainWindow(QWidget* window) {
    registeredMainWindow = window;
}

QWidget* mainWindow() {
    return registeredMainWindow.data();
}

void setMessageHook(std::function<void(const MessageRecord&)> hook) {
    std::lock_guard lock(hookMutex);
    messageHook = std::move(hook);
}

void setChoiceHook(std::function<int(const MessageRecord&)> hook) {
    std::lock_guard lock(hookMutex);
    choiceHook = std::move(hook);
}

void setInputHook(std::function<std::string(std::string_view, std::string_view)> hook) {
    std::lock_guard lock(hookMutex);
    inputHook = std::move(hook);
}

void messageBox(std::string_view text, std::string_view title, Icon icon) {
    std::function<void(const MessageRecord&)> hook;
    {
        std::lock_guard lock(hookMutex);
        // The copy is taken under the lock and called outside it, so a hook that sets a hook does
        // not deadlock on the non-recursive mutex.
        hook = messageHook;
    }
    if (hook) {
        hook(MessageRecord{std::string(text), std::string(title), icon, {}});
        return;
    }
    // Texts from the network end up here: plain text only, never markup.
    QMessageBox box(mainWindow());
    box.setTextFormat(Qt::PlainText);
    box.setText(qtText(text));
    box.setWindowTitle(qtText(title));
    box.setIcon(icon == Icon::Error ? QMessageBox::Critical : QMessageBox::NoIcon);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

void choiceBox(std::string_view text, std::string_view title, std::vector<std::string> buttons,
               Icon icon, QObject* context, std::function<void(int button)> answered) {
    // With no buttons given, one default button is added, so index 0 and `last` always name a real
    // button.
    if (buttons.empty()) {
        buttons.emplace_back("确定");
    }
    if (context == nullptr) {
        context = qApp;
    }
    // Bounds every answer: with three buttons `last` is 2, a hook returning 7 is clamped to 2 and
    // one returning -1 to 0.
    const int last = static_cast<int>(buttons.size()) - 1;
    // The answer always comes from the event loop, after the call has returned, as a person's
    // click would.
    const auto answer = [context, answered = std::move(answered), last](int button) {
        // Queued on `context`, so the callback runs after choiceBox has returned and is dropped if
        // `context` is destroyed before the event is handled.
        QMetaObject::invokeMethod(
            context, [answered, button = std::clamp(button, 0, last)] { answered(button); },
            Qt::QueuedConnection);
    };
    std::function<int(const MessageRecord&)> choose;
    std::function<void(const MessageRecord&)> note;
    {
        std::lock_guard lock(hookMutex);
        choose = choiceHook;
        note = messageHook;
    }
    // With only a message hook, the box counts as closed, which answers with the last button.
    if (choose || note) {
        const MessageRecord record{std::string(text), std::string(title), icon, buttons};
        if (choose) {
            answer(choose(record));
        } else {
            note(record);
            answer(last);
        }
        return;
    }
    // Heap-allocated because the function returns before the box closes; WA_DeleteOnClose frees it
    // after closing.
    auto* box = new QMessageBox(mainWindow());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->setText(qtText(text));
    box->setWindowTitle(qtText(title));
    box->setIcon(icon == Icon::Error ? QMessageBox::Critical : QMessageBox::NoIcon);
    std::vector<QPushButton*> made;
    for (const std::string& label : buttons) {
        // Every button gets the same role; the answer comes from the button's position in `made`,
        // not from its role.
        made.push_back(box->addButton(qtText(label), QMessageBox::AcceptRole));
    }
    box->setDefaultButton(made.front());
    box->setEscapeButton(made.back());
    // Modal for the whole program, but shown without a nested event loop: the answer arrives
    // through the signal.
    box->setWindowModality(Qt::ApplicationModal);
    QObject::connect(box, &QMessageBox::finished, box, [box, made, answer, last] {
        const auto at = std::find(made.begin(), made.end(), box->clickedButton());
        // A close that leaves no clicked button in `made` answers with the last button, as Escape
        // would.
        answer(at == made.end() ? last : static_cast<int>(at - made.begin()));
    });
    box->show();
}

std::string inputBox(std::string_view prompt, std::string_view title, std::string_view initial) {
    std::function<std::string(std::string_view, std::string_view)> hook;
    {
        std::lock_guard lock(hookMutex);
        hook = inputHook;
    }
    if (hook) {
        // The hook gets no initial text, only prompt and title.
        return hook(prompt, title);
    }
    std::string answer;
    QInputDialog dialog(mainWindow());
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(qtText(title));
    dialog.setLabelText(qtText(prompt));
    dialog.setTextValue(qtText(initial));
    // Wide enough for its title and a store page address. The dialog's layout sets its own
    // minimum from its children: the edit field is what is widened.
    const QFontMetrics metrics(dialog.font());
    // The wider of title plus 120 pixels and the sample address plus 40 pixels wins.
    const int wide =
        std::max(metrics.horizontalAdvance(dialog.windowTitle()) + 120,
                 metrics.horizontalAdvance(QStringLiteral(
                     "https://www.origin.com/usa/zh-tw/store/battlefield/battlefield-1")) +
                     40);
    // If the dialog has no line edit, it keeps its default width.
    if (auto* edit = dialog.findChild<QLineEdit*>()) {
        edit->setMinimumWidth(wide);
    }
    if (dialog.exec() == QDialog::Accepted) {
        // Converted to UTF-8; a cancelled dialog leaves `answer` empty.
        answer = dialog.textValue().toStdString();
    }
    return answer;
}

} // namespace pricewren::ui
