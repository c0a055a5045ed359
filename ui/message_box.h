#pragma once
// Message boxes and the text input box of the program, shown over its main window. Window
// thread only: a worker hands its result back and the wiring shows the box.

#include <functional>
#include <string>
#include <string_view>

class QWidget;

namespace pricewren::ui {

enum class Icon { None, Error };

// A modal message box with an OK button; the text is always shown as plain text.
void messageBox(std::string_view text, std::string_view title, Icon icon = Icon::None);
// A modal text input box with OK and Cancel; empty when cancelled.
std::string inputBox(std::string_view prompt, std::string_view title,
                     std::string_view initial = {});

// Tests answer boxes through these hooks instead of a person. A message hook receives every
// message box (text, title) instead of showing it; an input hook gives the answer.
struct MessageRecord {
    std::string text;
    std::string title;
    Icon icon = Icon::None;
};
void setMessageHook(std::function<void(const MessageRecord&)> hook);
void setInputHook(std::function<std::string(std::string_view prompt, std::string_view title)> hook);

// The main window: the parent of the boxes. nullptr unregisters it.
void setMainWindow(QWidget* window);
QWidget* mainWindow();

} // namespace pricewren::ui
