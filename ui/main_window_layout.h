#pragma once
// Builds the designed controls of the main window (everything but the game list) as children
// of the window, each with its designer name as objectName and its designed geometry.

class QWidget;

namespace pricewren {

// Size of the client area: holds the game list (8, 6, 1288 × 522) and the group boxes that end
// at y 693 and x 1297.
inline constexpr int clientWidth = 1305;
inline constexpr int clientHeight = 701;

// Call it after the game list has been made: the search box has to lie above the list.
void buildDesignedControls(QWidget& window);

} // namespace pricewren
