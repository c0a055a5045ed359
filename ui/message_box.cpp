#include "ui/message_box.h"

#include <QPointer>
#include <QWidget>

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <algorithm>
#include <mutex>

namespace pricewren::ui {

namespace {

std::mutex hookMutex;
std::function<void(const MessageRecord&)> messageHook;
std::function<std::string(std::string_view, std::string_view)> inputHook;
QPointer<QWidget> registeredMainWindow;

QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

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

void setInputHook(std::function<std::string(std::string_view, std::string_view)> hook) {
    std::lock_guard lock(hookMutex);
    inputHook = std::move(hook);
}

void messageBox(std::string_view text, std::string_view title, Icon icon) {
    std::function<void(const MessageRecord&)> hook;
    {
        std::lock_guard lock(hookMutex);
        hook = messageHook;
    }
    if (hook) {
        hook(MessageRecord{std::string(text), std::string(title), icon});
        return;
    }
    // Texts from the network end up here: plain text only, never markup.
    QMessageBox box(mainWindow());
    box.setTextFormat(Qt::PlainText);
    box.setText(toQString(text));
    box.setWindowTitle(toQString(title));
    box.setIcon(icon == Icon::Error ? QMessageBox::Critical : QMessageBox::NoIcon);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

std::string inputBox(std::string_view prompt, std::string_view title, std::string_view initial) {
    std::function<std::string(std::string_view, std::string_view)> hook;
    {
        std::lock_guard lock(hookMutex);
        hook = inputHook;
    }
    if (hook) {
        return hook(prompt, title);
    }
    std::string answer;
    QInputDialog dialog(mainWindow());
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(toQString(title));
    dialog.setLabelText(toQString(prompt));
    dialog.setTextValue(toQString(initial));
    // Wide enough for its title and a store page address. The dialog's layout sets its own
    // minimum from its children: the edit field is what is widened.
    const QFontMetrics metrics(dialog.font());
    const int wide =
        std::max(metrics.horizontalAdvance(dialog.windowTitle()) + 120,
                 metrics.horizontalAdvance(QStringLiteral(
                     "https://www.origin.com/usa/zh-tw/store/battlefield/battlefield-1")) +
                     40);
    if (auto* edit = dialog.findChild<QLineEdit*>()) {
        edit->setMinimumWidth(wide);
    }
    if (dialog.exec() == QDialog::Accepted) {
        answer = dialog.textValue().toStdString();
    }
    return answer;
}

} // namespace pricewren::ui
