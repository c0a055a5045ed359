#include "ui/price_chart_window.h"

#include "ui/qt_text.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFont>
#include <QGraphicsSimpleTextItem>
#include <QGuiApplication>
#include <QHorizontalBarSeries>
#include <QKeyEvent>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

namespace pricewren {

namespace {

// The selection orange of the game list, for the data region's bar.
const QColor selectionOrange(235, 106, 56);
const QColor barColour(94, 129, 172);
constexpr int retryMs = 200;
// Lines with no more points than this are drawn with a marker on each; a longer one would be a
// band of overlapping markers.
constexpr std::size_t markedPointsAtMost = 40;
// The fewest spans a history is thinned to while the chart has no width yet.
constexpr int fewestBuckets = 400;

// Replaces the chart a view shows; the view does not delete the chart it lets go of.
void replaceChart(QChartView* view, QChart* chart) {
    QChart* old = view->chart();
    view->setChart(chart);
    delete old;
}

QLabel* sentenceLabel() {
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// Dims the legend entry of a hidden line, so that the legend still offers it.
void showMarkerState(QLegendMarker* marker) {
    const bool shown = marker->series()->isVisible();
    marker->setVisible(true);
    const qreal alpha = shown ? 1.0 : 0.35;
    QColor label = marker->labelBrush().color();
    label.setAlphaF(alpha);
    marker->setLabelBrush(label);
    QColor fill = marker->brush().color();
    fill.setAlphaF(alpha);
    marker->setBrush(fill);
    QPen pen = marker->pen();
    QColor line = pen.color();
    line.setAlphaF(alpha);
    pen.setColor(line);
    marker->setPen(pen);
}

} // namespace

QRect windowPlaceBeside(const QRect& anchor, QSize size, const QRect& area) {
    size = size.boundedTo(area.size());
    const int roomRight = area.right() - anchor.right();
    const int roomLeft = anchor.left() - area.left();
    int x = 0;
    if (size.width() <= roomRight) {
        x = anchor.right() + 1;
    } else if (size.width() <= roomLeft) {
        x = anchor.left() - size.width();
    } else if (roomRight >= roomLeft) {
        x = area.right() + 1 - size.width(); // over the anchor, against the edge with more room
    } else {
        x = area.left();
    }
    const int y = std::clamp(anchor.top(), area.top(), area.bottom() + 1 - size.height());
    return {QPoint(x, y), size};
}

HistoryAnswer historyAnswer(std::vector<HistoryEntry> entries, int buckets,
                            const std::optional<CostConversion>& conversion) {
    HistoryAnswer answer;
    answer.anyEntry = !entries.empty();
    answer.lines = historyLines(entries, 5, conversion ? &*conversion : nullptr);
    entries = {};
    thinLines(answer.lines, buckets);
    return answer;
}

PriceChartWindow::PriceChartWindow(PriceChartSources sources, QWidget* parent)
    : QWidget(parent, Qt::Window), sources_(std::move(sources)) {
    setObjectName(QStringLiteral("价格图表"));
    setWindowTitle(qtText(chartWindowTitle));
    resize(760, 680);

    pricesView_ = new QChartView(new QChart);
    historyView_ = new QChartView(new QChart);
    for (QChartView* view : {pricesView_, historyView_}) {
        view->setRenderHint(QPainter::Antialiasing);
    }
    pricesLabel_ = sentenceLabel();
    historyLabel_ = sentenceLabel();
    pricesStack_ = new QStackedWidget;
    pricesStack_->addWidget(pricesView_);
    pricesStack_->addWidget(pricesLabel_);
    historyWaiting_ = new QWidget;
    historyStack_ = new QStackedWidget;
    historyStack_->addWidget(historyView_);
    historyStack_->addWidget(historyLabel_);
    historyStack_->addWidget(historyWaiting_);

    tabs_ = new QTabWidget;
    tabs_->addTab(pricesStack_, qtText(pricesTabTitle));
    tabs_->addTab(historyStack_, qtText(historyTabTitle));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(tabs_);

    retry_ = new QTimer(this);
    retry_->setSingleShot(true);
    retry_->setInterval(retryMs);
    connect(retry_, &QTimer::timeout, this, [this] { refreshPrices(); });

    showGame({}, {});
}

PriceChartWindow::~PriceChartWindow() = default;

void PriceChartWindow::placeBeside(const QWidget& anchor) {
    QScreen* screen = anchor.screen();
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen == nullptr) {
        return;
    }
    // The frame the window manager adds is known only once the window is shown; until then
    // leave room for a common one, so that the frame stays on the screen too.
    const QRect frameBox = frameGeometry();
    const QRect inner = geometry();
    const QMargins frame =
        isVisible() ? QMargins(inner.left() - frameBox.left(), inner.top() - frameBox.top(),
                               frameBox.right() - inner.right(), frameBox.bottom() - inner.bottom())
                    : QMargins(4, 30, 4, 4);
    const QRect outer = windowPlaceBeside(anchor.frameGeometry(), size().grownBy(frame),
                                          screen->availableGeometry());
    resize(outer.size().shrunkBy(frame));
    move(outer.topLeft()); // a window's position is that of its frame
}

void PriceChartWindow::keyPressEvent(QKeyEvent* event) {
    // Esc closes the window, as it does a dialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PriceChartWindow::showGame(const std::string& offerId, const std::string& name) {
    offerId_ = offerId;
    name_ = name;
    setWindowTitle(offerId_.empty()
                       ? qtText(chartWindowTitle)
                       : qtText(chartWindowTitle) + QStringLiteral(" - ") + qtText(name_));
    refresh();
}

void PriceChartWindow::refresh() {
    refreshPrices();
    refreshHistory();
}

void PriceChartWindow::refreshPrices() {
    retry_->stop();
    if (offerId_.empty()) {
        bars_.clear();
        showSentence(pricesStack_, pricesLabel_, noGameSentence);
        return;
    }
    if (sources_.pricesSettled && !sources_.pricesSettled()) {
        // A price run is writing the prices: keep what is shown and look again shortly.
        retry_->start();
        return;
    }
    const auto prices = sources_.prices ? sources_.prices(offerId_) : std::nullopt;
    if (!prices) {
        bars_.clear();
        showSentence(pricesStack_, pricesLabel_, neverPricedSentence);
        return;
    }
    const std::array<std::string, 23> rates =
        sources_.rateTexts ? sources_.rateTexts() : std::array<std::string, 23>{};
    const CostSettings cost = costSettings();
    barsCurrency_ = cost.homeCurrency;
    std::vector<PriceBar> bars =
        priceBars(*prices, rates, sources_.dataRegion ? sources_.dataRegion() : 0, cost);
    if (bars.empty()) {
        bars_.clear();
        showSentence(pricesStack_, pricesLabel_, noAmountSentence);
        return;
    }
    showPriceBars(std::move(bars));
}

bool PriceChartWindow::offerHasPrices() const {
    return !offerId_.empty() && sources_.prices && sources_.prices(offerId_).has_value();
}

void PriceChartWindow::refreshHistory() {
    if (offerId_.empty()) {
        historyShownFor_.clear();
        showSentence(historyStack_, historyLabel_, noGameSentence);
        return;
    }
    if (historyShownFor_ != offerId_) {
        // Until the answer comes, what is known already: a game without prices is most likely
        // one never priced (its history may still say otherwise); the tab of a priced one
        // stays blank rather than show another game's lines.
        if (offerHasPrices()) {
            historyStack_->setCurrentWidget(historyWaiting_);
        } else {
            showSentence(historyStack_, historyLabel_, neverPricedSentence);
        }
    }
    askHistory();
}

void PriceChartWindow::askHistory() {
    if (historyInFlight_) {
        askAgain_ = true; // one question for the last game when the answer is in
        return;
    }
    askAgain_ = false;
    if (!sources_.history) {
        takeHistoryAnswer(offerId_, {}, false);
        return;
    }
    historyInFlight_ = true;
    const std::string asked = offerId_;
    const int buckets = std::max(historyView_->width(), fewestBuckets);
    const CostSettings cost = costSettings();
    historyCurrency_ = cost.homeCurrency;
    std::optional<CostConversion> conversion;
    if (!cost.plainYuan()) {
        conversion = costConversion(cost, sources_.rateTexts ? sources_.rateTexts()
                                                             : std::array<std::string, 23>{});
    }
    // The lines are made and thinned where the answer is read, off the window's thread.
    sources_.history(
        asked,
        [buckets, conversion = std::move(conversion)](std::vector<HistoryEntry> entries) {
            return historyAnswer(std::move(entries), buckets, conversion);
        },
        [this, asked](HistoryAnswer answer) {
            takeHistoryAnswer(asked, std::move(answer.lines), answer.anyEntry);
        });
}

void PriceChartWindow::takeHistoryAnswer(const std::string& offerId, std::vector<HistoryLine> lines,
                                         bool anyEntry) {
    historyInFlight_ = false;
    if (offerId == offerId_ && !offerId_.empty()) {
        historyShownFor_ = offerId;
        showHistoryOf(std::move(lines), anyEntry);
    }
    if (askAgain_) {
        askAgain_ = false;
        if (!offerId_.empty()) {
            askHistory();
        }
    }
}

void PriceChartWindow::showHistoryOf(std::vector<HistoryLine> lines, bool anyEntry) {
    if (lines.empty()) {
        showSentence(historyStack_, historyLabel_,
                     offerHasPrices() || anyEntry ? noHistorySentence : neverPricedSentence);
        return;
    }
    showHistoryLines(lines);
}

void PriceChartWindow::showSentence(QStackedWidget* stack, QLabel* label,
                                    std::string_view sentence) {
    // The chart behind the sentence stays until a new one replaces it: making an empty chart
    // costs the window's thread more than keeping a hidden one.
    if (stack == pricesStack_) {
        barTexts_.clear(); // its labels no longer match the bars (which are cleared)
    }
    label->setText(qtText(sentence));
    stack->setCurrentWidget(label);
}

void PriceChartWindow::showPriceBars(std::vector<PriceBar> bars) {
    bars_ = std::move(bars);
    barTexts_.clear();
    auto* chart = new QChart;
    chart->legend()->hide();
    const QString currency = qtText(currencyName(barsCurrency_));
    chart->setTitle(currency + QStringLiteral("价格,由低到高"));

    // Horizontal bars are drawn from the bottom up: the dearest goes in first so that the
    // cheapest ends at the top.
    auto* set = new QBarSet(currency);
    set->setColor(barColour);
    set->setBorderColor(barColour);
    set->setSelectedColor(selectionOrange);
    QStringList categories;
    double largest = 0;
    for (auto bar = bars_.rbegin(); bar != bars_.rend(); ++bar) {
        categories << qtText(bar->regionName);
        *set << bar->amount;
        largest = std::max(largest, bar->amount);
    }
    for (std::size_t i = 0; i < bars_.size(); ++i) {
        if (bars_[i].dataRegion) {
            set->selectBar(static_cast<int>(bars_.size() - 1 - i));
        }
    }
    auto* series = new QHorizontalBarSeries;
    series->append(set);
    series->setBarWidth(0.7);
    chart->addSeries(series);

    auto* regions = new QBarCategoryAxis;
    regions->append(categories);
    // 23 names one above the other: a category axis elides every name that is taller than its
    // row, so the names take the list's own small font.
    QFont names = regions->labelsFont();
    names.setPixelSize(11);
    regions->setLabelsFont(names);
    chart->addAxis(regions, Qt::AlignLeft);
    series->attachAxis(regions);
    auto* amounts = new QValueAxis;
    // Room to the right of the longest bar for its label.
    amounts->setRange(0, largest > 0 ? largest * 1.4 : 1);
    amounts->applyNiceNumbers();
    amounts->setLabelFormat(QStringLiteral("%.0f"));
    amounts->setTitleText(currency);
    chart->addAxis(amounts, Qt::AlignBottom);
    series->attachAxis(amounts);

    for (const PriceBar& bar : bars_) {
        auto* text = new QGraphicsSimpleTextItem(qtText(bar.label), chart);
        text->setZValue(10);
        barTexts_.push_back(text);
    }
    connect(chart, &QChart::plotAreaChanged, this, [this] { placeBarLabels(); });
    replaceChart(pricesView_, chart);
    pricesStack_->setCurrentWidget(pricesView_);
    placeBarLabels();
}

void PriceChartWindow::placeBarLabels() {
    QChart* chart = pricesView_->chart();
    if (chart == nullptr || chart->series().isEmpty() || barTexts_.size() != bars_.size()) {
        return;
    }
    QAbstractSeries* series = chart->series().front();
    const int count = static_cast<int>(bars_.size());
    for (int i = 0; i < count; ++i) {
        // Bar i from the top sits at category count - 1 - i.
        const QPointF end = chart->mapToPosition(
            QPointF(bars_[static_cast<std::size_t>(i)].amount, count - 1 - i), series);
        QGraphicsSimpleTextItem* text = barTexts_[static_cast<std::size_t>(i)];
        const QRectF box = text->boundingRect();
        text->setPos(end.x() + 6, end.y() - box.height() / 2);
    }
}

void PriceChartWindow::showHistoryLines(const std::vector<HistoryLine>& lines) {
    auto* chart = new QChart;
    const QString currency = qtText(currencyName(historyCurrency_));
    chart->setTitle(currency + QStringLiteral("价格历史(点击图例显示或隐藏区域)"));
    chart->legend()->setAlignment(Qt::AlignRight);

    auto* times = new QDateTimeAxis;
    times->setTitleText(QStringLiteral("查询时间"));
    auto* amounts = new QValueAxis;
    amounts->setTitleText(currency);
    amounts->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(times, Qt::AlignBottom);
    chart->addAxis(amounts, Qt::AlignLeft);

    std::int64_t first = lines.front().points.front().first;
    std::int64_t last = first;
    double largest = 0;
    std::vector<std::pair<QLineSeries*, QList<QPointF>>> hiddenPoints;
    for (const HistoryLine& line : lines) {
        auto* series = new QLineSeries;
        series->setName(qtText(line.regionName));
        series->setPointsVisible(line.points.size() <= markedPointsAtMost);
        QList<QPointF> points;
        points.reserve(static_cast<qsizetype>(line.points.size()));
        for (const auto& [timeMs, amount] : line.points) {
            points.append(QPointF(static_cast<qreal>(timeMs), amount));
            first = std::min(first, timeMs);
            last = std::max(last, timeMs);
            largest = std::max(largest, amount);
        }
        chart->addSeries(series);
        series->attachAxis(times);
        series->attachAxis(amounts);
        series->setVisible(line.shownAtFirst);
        // A hidden line gets its points when it is first shown: most are never looked at.
        if (line.shownAtFirst) {
            series->replace(points); // one change for the whole line
            points.clear();
        }
        hiddenPoints.emplace_back(series, std::move(points));
    }
    // Room around the points; a single run gets an hour on either side.
    constexpr std::int64_t hourMs = 3600LL * 1000;
    const std::int64_t span = last - first;
    const std::int64_t margin = span == 0 ? hourMs : std::max<std::int64_t>(span / 20, 1000);
    // The labels fit the time the axis shows, margins included (a single run shows two hours).
    const std::int64_t shown = span + 2 * margin;
    times->setFormat(qtText(historyTimeFormat(shown)));
    times->setRange(QDateTime::fromMSecsSinceEpoch(first - margin),
                    QDateTime::fromMSecsSinceEpoch(last + margin));
    amounts->setRange(0, largest > 0 ? largest * 1.15 : 1);
    amounts->applyNiceNumbers();

    for (auto& [series, points] : hiddenPoints) {
        for (QLegendMarker* marker : chart->legend()->markers(series)) {
            showMarkerState(marker);
            connect(marker, &QLegendMarker::clicked, this,
                    [marker, series, points = std::move(points)]() mutable {
                        if (!points.isEmpty()) {
                            series->replace(points);
                            points.clear();
                        }
                        series->setVisible(!series->isVisible());
                        showMarkerState(marker);
                    });
        }
    }
    replaceChart(historyView_, chart);
    historyStack_->setCurrentWidget(historyView_);
}

QChart* PriceChartWindow::priceChart() const {
    return pricesStack_->currentWidget() == pricesView_ ? pricesView_->chart() : nullptr;
}

QChart* PriceChartWindow::historyChart() const {
    return historyStack_->currentWidget() == historyView_ ? historyView_->chart() : nullptr;
}

QString PriceChartWindow::pricesSentence() const {
    return pricesStack_->currentWidget() == pricesLabel_ ? pricesLabel_->text() : QString();
}

QString PriceChartWindow::historySentence() const {
    return historyStack_->currentWidget() == historyLabel_ ? historyLabel_->text() : QString();
}

QStringList PriceChartWindow::barLabels() const {
    QStringList texts;
    for (const QGraphicsSimpleTextItem* text : barTexts_) {
        texts << text->text();
    }
    return texts;
}

} // namespace pricewren
