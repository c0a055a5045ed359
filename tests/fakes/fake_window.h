#pragma once
// An in-memory main window: caption, enabled state, named control texts and a FakeGameList.
// Every caption and enabled change is also written to the event log, in order.

#include "ui/window_ops.h"
#include "tests/fakes/event_log.h"
#include "tests/fakes/fake_game_list.h"

#include <map>
#include <mutex>

namespace pricewren::fakes {

class FakeWindow : public WindowOps {
public:
    explicit FakeWindow(std::string caption = "Pricewren Ver.");

    std::string caption() const override;
    void setCaption(std::string_view text) override;
    void setWindowEnabled(bool enabled) override;
    bool isWindowEnabled() const override;
    void setAlwaysOnTop(bool onTop) override;
    std::string controlText(std::string_view name) const override;
    void setControlText(std::string_view name, std::string_view text) override;
    void setControlEnabled(std::string_view name, bool enabled) override;
    bool isControlEnabled(std::string_view name) const override;
    bool isChecked(std::string_view name) const override;
    int selectedItem(std::string_view name) const override;
    std::string controlToolTip(std::string_view name) const override;
    void setControlToolTip(std::string_view name, std::string_view text) override;
    GameList& gameList() override { return list_; }

    FakeGameList& list() { return list_; }
    EventLog& log() { return log_; }
    // Every caption set, in order.
    std::vector<std::string> captions() const;
    // Test set-up of a radio button or a drop-down list.
    void setChecked(std::string_view name, bool checked);
    void setSelectedItem(std::string_view name, int item);

private:
    mutable std::mutex mutex_;
    EventLog log_;
    FakeGameList list_{&log_};
    std::string caption_;
    std::vector<std::string> captions_;
    bool enabled_ = true;
    std::map<std::string, std::string, std::less<>> texts_;
    std::map<std::string, bool, std::less<>> disabled_;
    std::map<std::string, bool, std::less<>> checked_;
    std::map<std::string, int, std::less<>> selected_;
    std::map<std::string, std::string, std::less<>> toolTips_;
};

} // namespace pricewren::fakes
