/*
 * Keeps the fake window's state in maps keyed by control name, with every read and write taken
 * under one mutex, so tests can set up radio buttons and drop-downs and read back what the code
 * under test wrote. Caption and window-enabled changes are also added to the event log after the
 * lock is released, and always-on-top changes go only to the log. A name never written reads as
 * empty text, enabled, unchecked, with item -1 and no tool tip.
 */
#include "tests/fakes/fake_window.h"

namespace pricewren::fakes {

FakeWindow::FakeWindow(std::string caption) : caption_(std::move(caption)) {}

std::string FakeWindow::caption() const {
    std::lock_guard lock(mutex_);
    return caption_;
}

// The caption is kept both as the current one and appended to the history that captions() returns;
// the log entry is added after the lock block, so the mutex is not held while logging.
void FakeWindow::setCaption(std::string_view text) {
    {
        std::lock_guard lock(mutex_);
        caption_ = std::string(text);
        captions_.push_back(caption_);
    }
    log_.add("caption:" + std::string(text));
}

void FakeWindow::setWindowEnabled(bool enabled) {
    {
        std::lock_guard lock(mutex_);
        enabled_ = enabled;
    }
    log_.add(enabled ? "enabled" : "disabled");
}

bool FakeWindow::isWindowEnabled() const {
    std::lock_guard lock(mutex_);
    return enabled_;
}

// Only logged: no state is kept, so nothing reads this back.
void FakeWindow::setAlwaysOnTop(bool onTop) {
    log_.add(onTop ? "topmost" : "not-topmost");
}

std::string FakeWindow::controlText(std::string_view name) const {
    std::lock_guard lock(mutex_);
    auto it = texts_.find(name);
    return it == texts_.end() ? std::string() : it->second;
}

void FakeWindow::setControlText(std::string_view name, std::string_view text) {
    std::lock_guard lock(mutex_);
    texts_[std::string(name)] = std::string(text);
}

// Stored inverted, so a control that was never mentioned counts as enabled.
void FakeWindow::setControlEnabled(std::string_view name, bool enabled) {
    std::lock_guard lock(mutex_);
    disabled_[std::string(name)] = !enabled;
}

bool FakeWindow::isControlEnabled(std::string_view name) const {
    std::lock_guard lock(mutex_);
    auto it = disabled_.find(name);
    // True when the name is absent or is not marked disabled.
    return it == disabled_.end() || !it->second;
}

bool FakeWindow::isChecked(std::string_view name) const {
    std::lock_guard lock(mutex_);
    auto it = checked_.find(name);
    return it != checked_.end() && it->second;
}

int FakeWindow::selectedItem(std::string_view name) const {
    std::lock_guard lock(mutex_);
    auto it = selected_.find(name);
    // -1 for a drop-down that was never given an item.
    return it == selected_.end() ? -1 : it->second;
}

std::string FakeWindow::controlToolTip(std::string_view name) const {
    std::lock_guard lock(mutex_);
    auto it = toolTips_.find(name);
    return it == toolTips_.end() ? std::string() : it->second;
}

void FakeWindow::setControlToolTip(std::string_view name, std::string_view text) {
    std::lock_guard lock(mutex_);
    toolTips_[std::string(name)] = std::string(text);
}

std::vector<std::string> FakeWindow::captions() const {
    std::lock_guard lock(mutex_);
    return captions_;
}

void FakeWindow::setChecked(std::string_view name, bool checked) {
    std::lock_guard lock(mutex_);
    checked_[std::string(name)] = checked;
}

void FakeWindow::setSelectedItem(std::string_view name, int item) {
    std::lock_guard lock(mutex_);
    selected_[std::string(name)] = item;
}

} // namespace pricewren::fakes
