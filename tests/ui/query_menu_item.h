#pragma once
// The main window's query menu item with a given caption, for tests and benchmarks that choose
// it as the user would.

#include "ui/main_window.h"

#include <QAction>
#include <QMenu>
#include <string_view>

namespace pricewren::testing {

// Null when the menu has no such item.
inline QAction* queryMenuItem(const MainWindow& window, std::string_view text) {
    const QString caption = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    for (QAction* action : window.queryMenu()->actions()) {
        if (action->text() == caption) {
            return action;
        }
    }
    return nullptr;
}

} // namespace pricewren::testing
