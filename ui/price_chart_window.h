#pragma once
// The price chart window of the game in the list's current row: one tab with the regions'
// current yuan amounts as bars, one with the game's price history as lines per region. A game
// without data shows a plain sentence instead of empty axes. The window reads its data through
// the sources it is given; the wiring tells it which game to show.
//
// The prices come from a settled copy and are drawn at once. The history is asked for and
// answered later (a long history is read elsewhere): one question is out at a time, and games
// shown while it is out wait as one, so quick row changes end with a single question for the
// last game. Answers for a game no longer shown are dropped.

#include "ui/price_chart_data.h"

#include <QRect>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QChart;
class QChartView;
class QGraphicsSimpleTextItem;
class QKeyEvent;
class QLabel;
class QStackedWidget;
class QTabWidget;
class QTimer;

namespace pricewren {

// What the history tab draws for one game: its lines, thinned to the chart's width, and
// whether the game has any stored row at all.
struct HistoryAnswer {
    std::vector<HistoryLine> lines;
    bool anyEntry = false;
};

// The answer made from an offer's stored rows, thinned to `buckets` spans. A long history
// takes a while: it is made where the rows are read, off the window's thread.
// With a conversion, the lines are what the buyer pays.
HistoryAnswer historyAnswer(std::vector<HistoryEntry> entries, int buckets,
                            const std::optional<CostConversion>& conversion = std::nullopt);

struct PriceChartSources {
    // The received prices of an offer (its price record); nullopt when it has none.
    std::function<std::optional<std::array<std::string, 23>>(const std::string& offerId)> prices;
    // Whether the prices may be read now (no price run is changing them); the window tries
    // again a little later when not.
    std::function<bool()> pricesSettled;
    // The rate texts the yuan amounts are worked out with.
    std::function<std::array<std::string, 23>()> rateTexts;
    // Asks for the stored history of an offer. `shape` makes the answer from the rows and is
    // called where they are read; `done` is called once with the answer on the window's own
    // thread (during the call when the answer is known at once), and never after the window
    // is gone.
    using HistoryShape = std::function<HistoryAnswer(std::vector<HistoryEntry>)>;
    using HistoryDone = std::function<void(HistoryAnswer)>;
    std::function<void(const std::string& offerId, HistoryShape shape, HistoryDone done)> history;
    // The data region's index (1..23), 0 when none.
    std::function<int()> dataRegion;
    // The buyer's home currency, card fee and unusable regions; the plain yuan comparison
    // when not given.
    std::function<CostSettings()> cost;
};

inline constexpr std::string_view chartWindowTitle = "价格图表";
inline constexpr std::string_view pricesTabTitle = "当前价格";
inline constexpr std::string_view historyTabTitle = "价格历史";
inline constexpr std::string_view noGameSentence = "请先在游戏列表中选中一个游戏。";
inline constexpr std::string_view neverPricedSentence = "这个游戏还没有查询过价格。";
inline constexpr std::string_view noAmountSentence =
    "这个游戏的价格还无法换算成人民币,请检查对应区域的汇率。";
inline constexpr std::string_view noHistorySentence = "还没有这个游戏的价格历史。";

// Where a window of `size` (frame included) goes beside the frame `anchor` inside `area`: to
// the right of it if it fits there, else to the left, else over it against the edge of `area`
// with more room; top-aligned with the anchor as far as `area` allows, and shrunk to `area`.
QRect windowPlaceBeside(const QRect& anchor, QSize size, const QRect& area);

class PriceChartWindow : public QWidget {
    Q_OBJECT

public:
    explicit PriceChartWindow(PriceChartSources sources, QWidget* parent = nullptr);
    ~PriceChartWindow() override;

    // Moves the window beside `anchor` inside the available area of the anchor's screen.
    void placeBeside(const QWidget& anchor);

    // Shows a game (an empty offer id: none) with its data read afresh.
    void showGame(const std::string& offerId, const std::string& name);
    // Reads the shown game's data afresh.
    void refresh();
    void refreshPrices();
    void refreshHistory();

    // Whether a history question is out (the history tab may still show the previous answer).
    bool historyPending() const { return historyInFlight_; }

    const std::string& offerId() const { return offerId_; }
    QTabWidget* tabs() const { return tabs_; }
    // The charts; null while the tab shows a sentence.
    QChart* priceChart() const;
    QChart* historyChart() const;
    // The sentence a tab shows instead of its chart; empty while the chart is shown.
    QString pricesSentence() const;
    QString historySentence() const;
    // The bars from top to bottom and the texts beside them.
    const std::vector<PriceBar>& bars() const { return bars_; }
    QStringList barLabels() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void askHistory();
    void takeHistoryAnswer(const std::string& offerId, std::vector<HistoryLine> lines,
                           bool anyEntry);
    void showHistoryOf(std::vector<HistoryLine> lines, bool anyEntry);
    bool offerHasPrices() const;
    void showPriceBars(std::vector<PriceBar> bars);
    void showHistoryLines(const std::vector<HistoryLine>& lines);
    void placeBarLabels();
    void showSentence(QStackedWidget* stack, QLabel* label, std::string_view sentence);

    PriceChartSources sources_;
    std::string offerId_;
    // The currency the shown bars and lines are in.
    std::string barsCurrency_{kYuanCode};
    std::string historyCurrency_{kYuanCode};
    CostSettings costSettings() const { return sources_.cost ? sources_.cost() : CostSettings{}; }
    std::string name_;
    QTabWidget* tabs_ = nullptr;
    QStackedWidget* pricesStack_ = nullptr;
    QStackedWidget* historyStack_ = nullptr;
    QChartView* pricesView_ = nullptr;
    QChartView* historyView_ = nullptr;
    QLabel* pricesLabel_ = nullptr;
    QLabel* historyLabel_ = nullptr;
    QTimer* retry_ = nullptr;
    std::vector<PriceBar> bars_;
    std::vector<QGraphicsSimpleTextItem*> barTexts_;

    QWidget* historyWaiting_ = nullptr; // blank while the first answer for a game is out
    bool historyInFlight_ = false;
    bool askAgain_ = false;       // the shown game changed, or its history was written
    std::string historyShownFor_; // the game whose answer the history tab shows
};

} // namespace pricewren
