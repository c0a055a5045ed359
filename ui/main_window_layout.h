#pragma once
// Builds the main window's controls (everything but the game list) as children of the window,
// each with its own object name, and lays them out: the game list takes every
// extra pixel; below it the panel keeps the designed arrangement at its natural height (the
// sort and display-mode box on the left; the ranking line across the top of the rest; under
// it the rate group, with its source selector and update button, and the language box); the
// status bar ends the window.

#include <array>

class QComboBox;
class QLabel;
class QRadioButton;
class QWidget;

namespace pricewren {

class CostBox;
class GameListView;

// The built controls that the window's features drive, each as its own type.
struct DesignedControls {
    QLabel* statusNote = nullptr;                // "status"
    QComboBox* rateSource = nullptr;             // "ex_"
    QComboBox* sortOrder = nullptr;              // "组合框1"
    std::array<QRadioButton*, 3> displayModes{}; // "rmbonly", "sourceonly", "sourceandrmb"
    CostBox* cost = nullptr;
};

// Call it after the game list has been made.
DesignedControls buildDesignedControls(QWidget& window, GameListView& list);

} // namespace pricewren
