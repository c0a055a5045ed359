#include "app/csv_export_wiring.h"

#include "app/feature_wiring.h"
#include "platform/platform.h"
#include "prices/csv_export.h"
#include "prices/price_query.h"
#include "prices/region_table.h"
#include "support/core/numbers.h"
#include "support/globals/program_globals.h"
#include "ui/main_window.h"

#include <QAction>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QStandardPaths>
#include <mutex>

namespace pricewren {

namespace {

std::mutex hookMutex;
std::function<std::string(const std::string&)> exportFileHook;

QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::array<std::string, 23> rateTextsOf(const MainWindow& window) {
    std::array<std::string, 23> texts;
    for (const Region& region : regionTable()) {
        texts[static_cast<std::size_t>(region.index - 1)] =
            window.controlText(region.rateFieldName);
    }
    return texts;
}

std::string askExportFile(MainWindow& window, const std::string& suggested) {
    std::function<std::string(const std::string&)> hook;
    {
        std::lock_guard lock(hookMutex);
        hook = exportFileHook;
    }
    if (hook) {
        return hook(suggested);
    }
    return QFileDialog::getSaveFileName(&window, q(exportDialogTitle), q(suggested),
                                        QStringLiteral("CSV (*.csv)"))
        .toStdString();
}

void exportPrices(MainWindow& window) {
    if (priceQueryRunning()) {
        platform::messageBox(exportBusyText, "提示");
        return;
    }
    const std::vector<CsvGame> games = gamesToExport(window.gameList(), globals().priceTable);
    if (games.empty()) {
        platform::messageBox(nothingToExportText, "提示");
        return;
    }
    const QDate today = QDate::currentDate();
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty()) {
        folder = QDir::homePath();
    }
    const std::string suggested =
        folder.toStdString() + "/" +
        csvFileName(globals().dataRegionCode, today.year(), today.month(), today.day());
    std::string path = askExportFile(window, suggested);
    if (path.empty()) {
        return;
    }
    if (QFileInfo(QString::fromStdString(path)).suffix().isEmpty()) {
        path += ".csv";
    }
    if (!platform::writeWholeFile(path, priceCsv(games, rateTextsOf(window)))) {
        platform::messageBox(std::string(exportFailedText) + path, "错误");
        return;
    }
    window.setControlText("status", "已导出 " +
                                        formatInteger(static_cast<long long>(games.size())) +
                                        " 个游戏的价格:" + path);
}

} // namespace

void setExportFileHook(std::function<std::string(const std::string& suggested)> hook) {
    std::lock_guard lock(hookMutex);
    exportFileHook = std::move(hook);
}

void wireCsvExport(MainWindow& window) {
    QAction* exportItem = window.queryMenu()->addAction(q(exportItemText));
    QObject::connect(exportItem, &QAction::triggered, &window, [&window] { exportPrices(window); });
}

} // namespace pricewren
