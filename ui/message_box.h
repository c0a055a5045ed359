#pragma once
// Message boxes and the text input box of the program, shown over its main window. Window
// thread only: a worker hands its result back and the wiring shows the box.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QObject;
class QWidget;

namespace pricewren::ui {

enum class Icon { None, Error };

// A modal message box with an OK button; the text is always shown as plain text.
void messageBox(std::string_view text, std::string_view title, Icon icon = Icon::None);
// A modal box that asks the user to choose one of `buttons` (the first is the default, the last
// answers Escape and the close box). It does not wait: `answered` gets the index of the button
// chosen later, on the window thread, and never once `context` is gone.
void choiceBox(std::string_view text, std::string_view title, std::vector<std::string> buttons,
               Icon icon, QObject* context, std::function<void(int button)> answered);
// A modal text input box with OK and Cancel; empty when cancelled.
std::string inputBox(std::string_view prompt, std::string_view title,
                     std::string_view initial = {});

// Tests answer boxes through these hooks instead of a person. A message hook receives every
// message box (text, title) instead of showing it; an input hook gives the answer.
struct MessageRecord {
    std::string text;
    std::string title;
    Icon icon = Icon::None;
    std::vector<std::string> buttons; // a choice box's buttons; empty for an OK box
};
void setMessageHook(std::function<void(const MessageRecord&)> hook);
// A choice hook answers choice boxes with the index of a button. Without one, a message hook
// sees a choice box too and the box is answered with its last button, as closing it would be.
void setChoiceHook(std::function<int(const MessageRecord&)> hook);
void setInputHook(std::function<std::string(std::string_view prompt, std::string_view title)> hook);

// The main window: the parent of the boxes. nullptr unregisters it.
void setMainWindow(QWidget* window);
QWidget* mainWindow();

} // namespace pricewren::ui
