// pricewren_screenshot [out.png [dialog.png]]: the main window as it looks with a few rows, and
// optionally the region and name-language dialog, drawn without a display (Qt's offscreen
// platform unless another one is asked for).

#include "app/program_start.h"
#include "ui/game_list.h"
#include "prices/region_table.h"
#include "ui/main_window.h"
#include "ui/region_dialog.h"

#include <QApplication>
#include <QPixmap>
#include <cstdio>

namespace {

using pricewren::GameRow;
namespace column = pricewren::column;

// Builds one list row: the name fills both name columns, the path is "/" plus the id, and the
// three price columns from firstPrice on hold the given price and then the same two fixed prices
// in every row; an empty firstPrice leaves that first cell blank.
GameRow demoRow(const char* id, const char* type, const char* name, const char* date,
                const char* firstPrice) {
    GameRow row;
    row[column::offerId] = id;
    row[column::typeLabel] = type;
    row[column::itemName] = name;
    row[column::displayName] = name;
    row[column::offerPath] = std::string("/") + id;
    row[column::releaseDate] = date;
    row[column::firstPrice] = firstPrice;
    row[column::firstPrice + 1] = "HK$ 268";
    row[column::firstPrice + 2] = "₩ 66,000";
    row[column::locales] = "zh_TW,en_US";
    row[column::searchRank] = "999";
    return row;
}

} // namespace

int main(int argc, char** argv) {
    // Offscreen is set only when the variable is unset or empty, so a platform the caller asks for
    // is kept; it has to be set before QApplication is built, because the platform is chosen then.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    pricewren::setUpApplication();
    // With no argument the picture goes to /tmp/pricewren-main.png.
    const QString out =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/pricewren-main.png");

    pricewren::MainWindow window;
    pricewren::GameList& list = window.gameList();
    // Four rows of different types; one has no first price and one has no date, so both blank
    // cells show in the picture.
    list.appendRows({
        demoRow("OFB-EAST:109552", "基础游戏 S", "战地风云 1", "2016-10-21", "NT$ 990"),
        demoRow("Origin.OFR.50.0001", "DLC D G", "模拟市民4 猫狗总动员", "2015-11-10", "NT$ 1,190"),
        demoRow("OFB-EAST:52011", "捆绑包 S", "Titanfall 2 Ultimate Edition", "2016-10-28", ""),
        demoRow("Origin.OFR.50.0002", "游戏内购买", "FIFA 21 Points 2200", "", "NT$ 560"),
    });
    // Row 1 is both selected and current, so the picture shows a highlighted row.
    list.selectRow(1);
    list.setCurrentRow(1);
    // The rate fields, the price line and the language line are filled by hand through their
    // control names, so they show text without any query being run.
    window.setControlText("新台币_edit", "4.35");
    window.setControlText("菲律宾比索_edit", "7.89");
    window.setControlText("price", "1.香港 -  ¥ 238.52 2.台湾 -  ¥ 227.59");
    window.setControlText("语言", "繁体中文, English, 日本語, 한국어");
    window.show();
    // One round of events lets the shown window lay itself out before grab() draws it.
    QApplication::processEvents();
    const QPixmap picture = window.grab();
    // A failed save ends with status 1 before the dialog picture is attempted.
    if (!picture.save(out, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", out.toLocal8Bit().constData());
        return 1;
    }
    std::printf("%s %dx%d\n", out.toLocal8Bit().constData(), picture.width(), picture.height());

    // The dialog picture is drawn only when a second path is given.
    if (argc > 2) {
        // The dialog is offered every region's dataRegionName, in the order regionTable holds
        // them.
        std::vector<std::string> regions;
        for (const pricewren::Region& region : pricewren::regionTable()) {
            regions.emplace_back(region.dataRegionName);
        }
        pricewren::RegionDialog dialog(regions);
        dialog.show();
        QApplication::processEvents();
        const QString dialogOut = QString::fromLocal8Bit(argv[2]);
        const QPixmap dialogPicture = dialog.grab();
        if (!dialogPicture.save(dialogOut, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", dialogOut.toLocal8Bit().constData());
            return 1;
        }
        std::printf("%s %dx%d\n", dialogOut.toLocal8Bit().constData(), dialogPicture.width(),
                    dialogPicture.height());
    }
    return 0;
}
