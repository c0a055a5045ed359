#pragma once
// What the wiring may do to the main window, control by control. Controls are named by their
// object names ("price", "编辑框1", "新台币_edit", "rmbonly", "ex_", ...). The Qt main window
// implements it; tests use an in-memory one. Window thread only.

#include "ui/game_list.h"

#include <string>
#include <string_view>

namespace pricewren {

class WindowOps {
public:
    virtual ~WindowOps() = default;

    virtual std::string caption() const = 0;
    virtual void setCaption(std::string_view text) = 0;
    // Enables or disables the whole window (every control, the list included).
    virtual void setWindowEnabled(bool enabled) = 0;
    virtual bool isWindowEnabled() const = 0;
    virtual void setAlwaysOnTop(bool onTop) = 0;

    // Text of a label, edit box, button or group box (its caption); empty for an unknown name.
    virtual std::string controlText(std::string_view name) const = 0;
    virtual void setControlText(std::string_view name, std::string_view text) = 0;
    virtual void setControlEnabled(std::string_view name, bool enabled) = 0;
    virtual bool isControlEnabled(std::string_view name) const = 0;
    // Checked state of a radio button.
    virtual bool isChecked(std::string_view name) const = 0;
    // 0-based selected item of a drop-down list; -1 when none.
    virtual int selectedItem(std::string_view name) const = 0;
    // Tool tip of a control (plain text; empty removes it).
    virtual std::string controlToolTip(std::string_view name) const = 0;
    virtual void setControlToolTip(std::string_view name, std::string_view text) = 0;

    virtual GameList& gameList() = 0;
};

} // namespace pricewren
