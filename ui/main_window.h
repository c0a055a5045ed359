#pragma once
// The program's one main window: the game list, the price and language panel, the display-mode
// and sort controls, the search box, the rate fields and the buttons, each in its designed place
// and found by its object name.

#include "prices/price_cells.h"
#include "ui/main_window_layout.h"
#include "ui/window_ops.h"

#include <QPoint>
#include <QRect>
#include <QWidget>
#include <memory>
#include <string>
#include <string_view>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QTreeView;

namespace pricewren {

class CostBox;
class GameListModel;
class GameListControl;
class GameListView;
class GameListColumns;

// The label of the status bar: progress and notes of the runs; the ranking line "price" shows
// only the ranking.
inline constexpr std::string_view statusBarLabel = "status";
// The button beside it that cancels a price query; shown only while one runs.
inline constexpr std::string_view cancelQueryButtonName = "取消查询";

class MainWindow : public QWidget, public WindowOps {
    Q_OBJECT

public:
    // The window with its controls in their starting places, not shown yet.
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The caption the window starts with.
    static constexpr std::string_view designedCaption = "Pricewren Ver.";
    // The designed place of the frame and size of the client area: where the window opens
    // unless the screen is smaller or the user's last place is known.
    static constexpr QPoint designedPlace{50, 50};
    static constexpr int designedWidth = 1305;
    static constexpr int designedHeight = 701;

    // The available area of the window's screen.
    QRect availableArea() const;
    // Moves and sizes the window as near to `wanted` (its frame's top left corner and its
    // client area's size, as the place is kept) as the available area of its screen allows,
    // never below its minimum size and never beyond the screen. The frame the window manager
    // draws is known only once the window is shown: a place whose client area lies inside the
    // screen is asked for as it is, and moved once the window is first shown only when its frame
    // turns out not to lie inside the screen.
    void placeInside(const QRect& wanted);

    // WindowOps: callable from any thread.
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
    GameList& gameList() override;

    // Shows the window and asks for its activation, which starts firstActivated.
    void showAndActivate();

    // When on (the real program), closing the window ends the program like the exit button.
    void setClosingEndsProgram(bool on) { closingEndsProgram_ = on; }

    // GUI thread only: the widgets for the code that connects their signals or paints them.
    QWidget* control(std::string_view name) const;
    QTreeView* gameListView() const;
    GameListModel& gameListModel() { return *model_; }
    GameListColumns& columnWidths() { return *columns_; }
    // The query menu "查询" and its three items; they pop up over the game list on a right
    // click and do nothing until connected.
    QMenu* queryMenu() const { return queryMenu_; }
    QAction* queryPricesAction() const { return queryPrices_; }
    QAction* queryByAddressAction() const { return queryByAddress_; }
    QAction* openStorePageAction() const { return openStorePage_; }

    // GUI thread only: the controls the features drive, by their own types (their object
    // names stay, for screen readers and tests).
    // The rate source selector "ex_" and the sort selector "组合框1".
    QComboBox& rateSourceBox() const { return *controls_.rateSource; }
    QComboBox& sortOrderBox() const { return *controls_.sortOrder; }
    // The display-mode buttons in the modes' order: yuan only, source currency only, both.
    static constexpr int displayModeCount = 3;
    QRadioButton& displayModeButton(int mode) const;
    // The home currency, card fee and unusable regions.
    CostBox& costBox() const { return *controls_.cost; }
    // The status bar's note: progress and notes of the runs, as plain text.
    std::string statusText() const;
    void setStatusText(std::string_view text);

    // The controls the price views drive, by type. Their object names stay as they are, for
    // screen readers and tests.
    // The display-mode button of a mode ("rmbonly", "sourceonly", "sourceandrmb").
    QRadioButton& displayModeButton(DisplayMode mode) const;
    // The mode whose button is checked (the yuan alone when none is).
    DisplayMode displayMode() const;
    // The buttons name the money the converted amounts are in: "人民币" or the home currency's
    // name.
    void setDisplayModeMoney(const QString& money);
    // The group over the ranking (its title names the current game), the ranking line, the
    // basket line under it and the current game's languages.
    QGroupBox* rankingBox() const;
    QLabel* rankingLine() const;
    QLabel* basketLine() const;
    QLabel* languagesLine() const;
    // The name search box over the list.
    QLineEdit* searchBox() const;

    // Shows a line of the ranking area: cut with "…" when it does not fit the label, and then
    // whole in the tool tip, before `details`; cut again whenever the label's width changes.
    // controlText gives the whole line.
    static void showLine(QLabel& label, const QString& text, const QString& details);
    // A tool tip shown as the plain text it is, never as markup.
    static void setPlainToolTip(QWidget& widget, const QString& tip);

signals:
    // The window has been activated for the first time (sent once).
    void firstActivated();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void buildGameList();
    void buildQueryMenu();
    void noteActivated();
    void fitColumnsToDisplayMode();
    // Once shown with its frame: the frame brought inside the screen where it is not.
    void placeWithFrame();

    GameListView* listView_ = nullptr;
    GameListModel* model_ = nullptr;
    std::unique_ptr<GameListControl> listControl_;
    GameListColumns* columns_ = nullptr;
    DesignedControls controls_;
    QMenu* queryMenu_ = nullptr;
    QAction* queryPrices_ = nullptr;
    QAction* queryByAddress_ = nullptr;
    QAction* openStorePage_ = nullptr;
    bool activatedOnce_ = false;
    // Whether the window was placed again once its frame was known.
    bool placedWithFrame_ = false;
    bool closingEndsProgram_ = false;
};

} // namespace pricewren
