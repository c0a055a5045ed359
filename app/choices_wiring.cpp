#include "app/choices_wiring.h"

#include "app/exit_steps.h"
#include "app/settings_wiring.h"
#include "prices/region_table.h"
#include "ui/game_list_columns.h"
#include "ui/main_window.h"

#include <QComboBox>
#include <QEvent>
#include <QRadioButton>
#include <QThread>
#include <QTimer>

namespace pricewren {

namespace {

constexpr int settleMs = 400;

} // namespace

UserChoices currentWindowChoices(MainWindow& window) {
    UserChoices choices;
    choices.rateSource = window.rateSourceBox().currentIndex();
    choices.sortOrder = window.sortOrderBox().currentIndex();
    for (int mode = 0; mode < MainWindow::displayModeCount; ++mode) {
        if (window.displayModeButton(mode).isChecked()) {
            choices.displayMode = mode;
        }
    }
    const bool maximised = window.isMaximized();
    // The frame's place and the client area's size: put back with move() and resize(), the
    // window lands where it was whatever frame the window manager draws.
    const QPoint frameOffset = window.geometry().topLeft() - window.pos();
    const QRect place = maximised ? window.normalGeometry().translated(-frameOffset)
                                  : QRect(window.pos(), window.size());
    if (place.isValid()) {
        choices.place = WindowPlace{place.x(), place.y(), place.width(), place.height(), maximised};
    }
    choices.columnWidths = window.columnWidths().userWidths();
    return choices;
}

namespace {

// Writes the window's choices once changes have settled.
class ChoiceKeeper : public QObject {
public:
    explicit ChoiceKeeper(MainWindow& window)
        : QObject(&window), window_(window), settings_(windowSettings(window)),
          // Quitting right after a change (退出 a moment after a drag) keeps it too. The window
          // is read on its own thread only; a program ended from elsewhere keeps what was
          // written last.
          flushAtExit_([this](std::chrono::milliseconds) {
              if (timer_.isActive() && QThread::currentThread() == thread()) {
                  timer_.stop();
                  writeWindowChoices(*settings_, currentWindowChoices(window_));
              }
          }) {
        timer_.setSingleShot(true);
        timer_.setInterval(settleMs);
        connect(&timer_, &QTimer::timeout, this,
                [this] { writeWindowChoices(*settings_, currentWindowChoices(window_)); });
        window.installEventFilter(this);
    }
    void changed() { timer_.start(); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move ||
            event->type() == QEvent::WindowStateChange) {
            // Only the user moves a shown window; the start's own placing is no choice.
            if (window_.isVisible()) {
                changed();
            }
        }
        return false;
    }

private:
    MainWindow& window_;
    std::shared_ptr<SettingsFile> settings_;
    QTimer timer_;
    ExitStep flushAtExit_;
};

} // namespace

UserChoices loadUserChoices(const Settings& settings) {
    return readUserChoices(settings, dataRegionNames());
}

void restoreWindowChoices(MainWindow& window, const UserChoices& choices) {
    window.rateSourceBox().setCurrentIndex(choices.rateSource);
    window.sortOrderBox().setCurrentIndex(choices.sortOrder);
    if (choices.displayMode >= 0 && choices.displayMode < MainWindow::displayModeCount) {
        window.displayModeButton(choices.displayMode).setChecked(true);
    }
    window.columnWidths().restoreUserWidths(choices.columnWidths);
    if (choices.place) {
        const WindowPlace& place = *choices.place;
        window.placeInside(QRect(place.x, place.y, place.width, place.height));
        if (place.maximised) {
            window.setWindowState(window.windowState() | Qt::WindowMaximized);
        }
    }
}

void keepWindowChoices(MainWindow& window) {
    auto* keeper = new ChoiceKeeper(window);
    const auto changed = [keeper] { keeper->changed(); };
    for (QComboBox* box : {&window.rateSourceBox(), &window.sortOrderBox()}) {
        QObject::connect(box, &QComboBox::currentIndexChanged, keeper, changed);
    }
    for (int mode = 0; mode < MainWindow::displayModeCount; ++mode) {
        QObject::connect(&window.displayModeButton(mode), &QRadioButton::toggled, keeper, changed);
    }
    QObject::connect(&window.columnWidths(), &GameListColumns::userWidthsChanged, keeper, changed);
}

void keepStartChoices(SettingsFile& settings, const std::string& dataRegion,
                      const std::string& nameLanguage) {
    UserChoices choices;
    choices.dataRegion = dataRegion;
    choices.nameLanguage = nameLanguage;
    writeStartChoices(settings, choices);
}

} // namespace pricewren
