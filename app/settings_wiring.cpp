/*
 * Keeps one shared SettingsFile per window in a small QObject parented to the window, so the
 * window owns it and its share ends with the window. attachSettings and windowSettings both find
 * that holder among the window's children. attachSettings replaces the holder's settings or makes
 * a holder; windowSettings returns them, or reads settingsPath() on first use and attaches the
 * result.
 */
#include "app/settings_wiring.h"

#include <QObject>
#include <utility>

namespace pricewren {

namespace {

// Lives as a child of the window, holding its share of the settings.
class SettingsHolder : public QObject {
public:
    SettingsHolder(QObject& window, std::shared_ptr<SettingsFile> settings)
        : QObject(&window), settings_(std::move(settings)) {}
    std::shared_ptr<SettingsFile> settings() const { return settings_; }
    // Callers that already got the old pointer keep their share of it.
    void replace(std::shared_ptr<SettingsFile> settings) { settings_ = std::move(settings); }

private:
    std::shared_ptr<SettingsFile> settings_;
};

// Looks only at the window's direct children and returns the first holder found, or nullptr when
// there is none.
SettingsHolder* holderOf(QObject& window) {
    for (QObject* child : window.children()) {
        if (auto* holder = dynamic_cast<SettingsHolder*>(child)) {
            return holder;
        }
    }
    return nullptr;
}

} // namespace

void attachSettings(QObject& window, std::shared_ptr<SettingsFile> settings) {
    if (SettingsHolder* holder = holderOf(window)) {
        holder->replace(std::move(settings));
    } else {
        // Not leaked: the window, as parent, deletes the holder.
        new SettingsHolder(window, std::move(settings));
    }
}

std::shared_ptr<SettingsFile> windowSettings(QObject& window) {
    if (SettingsHolder* holder = holderOf(window)) {
        return holder->settings();
    }
    auto settings = std::make_shared<SettingsFile>(settingsPath());
    new SettingsHolder(window, settings);
    return settings;
}

} // namespace pricewren
