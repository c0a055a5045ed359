#include "app/csv_export_wiring.h"

#include "app/background_work.h"
#include "app/cost_wiring.h"
#include "app/price_query_wiring.h"
#include "app/rate_wiring.h"
#include "platform/platform.h"
#include "prices/csv_export.h"
#include "prices/price_table_snapshot.h"
#include "support/core/numbers.h"
#include "support/globals/program_globals.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/qt_text.h"

#include <QAction>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QStandardPaths>
#include <memory>
#include <mutex>

namespace pricewren {

namespace {

std::mutex hookMutex;
std::function<std::string(const std::string&)> exportFileHook;

// The save dialog sees the final name (the ".csv" it adds itself), so it asks before an
// existing file is replaced.
std::string askExportFile(MainWindow& window, const std::string& suggested) {
    std::function<std::string(const std::string&)> hook;
    {
        std::lock_guard lock(hookMutex);
        hook = exportFileHook;
    }
    if (hook) {
        // The hook stands in for the whole dialog, the suffix it adds included.
        std::string path = hook(suggested);
        if (!path.empty() && QFileInfo(QString::fromStdString(path)).suffix().isEmpty()) {
            path += ".csv";
        }
        return path;
    }
    const QFileInfo start(QString::fromStdString(suggested));
    QFileDialog dialog(&window, qtText(exportDialogTitle), start.absolutePath(),
                       QStringLiteral("CSV (*.csv)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog.selectFile(start.fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().front().toStdString();
}

std::string exportedText(std::size_t games, const std::string& path) {
    return "已导出 " + formatInteger(static_cast<long long>(games)) + " 个游戏的价格:" + path;
}

std::string progressText(long long percent) {
    return "正在导出价格… " + formatInteger(percent) + "%";
}

// The export item of one main window: the rows are gathered on the window's thread in one
// bulk read, and a worker writes the file while the status bar shows how far it is.
class CsvExportWiring : public QObject {
public:
    explicit CsvExportWiring(MainWindow& window)
        : QObject(&window), window_(window), writer_(this) {
        setObjectName(QStringLiteral("csvExport"));
        item_ = window_.queryMenu()->addAction(qtText(exportItemText));
        connect(item_, &QAction::triggered, this, [this] { exportPrices(); });
    }

private:
    void exportPrices() {
        if (priceQueryRunning()) {
            ui::messageBox(exportBusyText, "提示");
            return;
        }
        // One bulk read of the list; the rows are joined with the prices on the worker.
        auto rows = std::make_shared<const ExportRows>(
            ExportRows{window_.gameList().rowCells(exportColumns)});
        std::shared_ptr<const PriceTableSnapshot> table = priceTableSnapshot();
        if (!anyPricedRow(*rows, *table)) {
            ui::messageBox(nothingToExportText, "提示");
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
        const std::string path = askExportFile(window_, suggested);
        if (path.empty()) {
            return;
        }
        const std::array<std::string, 23> rates = ratesOf(window_);
        const CostSettings cost = costSettingsOf(window_);
        item_->setEnabled(false); // one export at a time
        window_.setStatusText(progressText(0));

        // The file is written to its end even when the window goes meanwhile (a written file
        // replaces the old one only once whole); only its reports are dropped then.
        writer_.start([this, rows, table = std::move(table), rates, cost, path](std::stop_token) {
            bool written = false;
            std::size_t count = 0;
            try {
                const std::vector<CsvGame> games = gamesToExport(*rows, *table);
                count = games.size();
                long long shownPercent = 0;
                written = writePriceCsvFile(
                    path, games, rates,
                    [&](std::size_t done) {
                        // The status bar changes with each whole percent, not with each row.
                        const auto percent = static_cast<long long>(done * 100 / games.size());
                        if (percent != shownPercent) {
                            shownPercent = percent;
                            const std::string text = progressText(percent);
                            writer_.post([this, text] { window_.setStatusText(text); });
                        }
                    },
                    cost);
            } catch (...) {
                written = false; // a write that failed on its way is a file not written
                count = 0;
            }
            writer_.post([this, written, count, path] { finish(written, count, path); });
        });
    }

    void finish(bool written, std::size_t games, const std::string& path) {
        item_->setEnabled(true);
        if (!written) {
            window_.setStatusText("");
            ui::messageBox(std::string(exportFailedText) + path, "错误");
            return;
        }
        const std::string done = exportedText(games, path);
        window_.setStatusText(done);
    }

    MainWindow& window_;
    QAction* item_ = nullptr;
    // Declared last: it goes first, and waits for the write, while everything it reports to
    // is still there.
    BackgroundWork writer_;
};

} // namespace

void setExportFileHook(std::function<std::string(const std::string& suggested)> hook) {
    std::lock_guard lock(hookMutex);
    exportFileHook = std::move(hook);
}

void wireCsvExport(MainWindow& window) {
    new CsvExportWiring(window);
}

} // namespace pricewren
