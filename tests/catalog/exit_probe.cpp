// The real start-up of Pricewren (offscreen), closed by its window's close box at a chosen
// moment: while the on-sale pages are asked for, or while the catalog downloads. The exit
// routine prints how many worker threads it saw, then the program ends as it always does.
//   exit_probe <endpoints file> <data folder> paging|download

#include "app/program_start.h"
#include "app/startup.h"
#include "catalog/catalog_run.h"
#include "catalog/on_sale_list.h"
#include "platform/platform.h"
#include "support/globals/program_globals.h"
#include "support/http/endpoints.h"
#include "support/http/http_request.h"
#include "ui/main_window.h"
#include "ui/region_dialog.h"
#include "ui/message_box.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <string>

using namespace pricewren;

int main(int argc, char** argv) {
    if (argc != 4) {
        return 2;
    }
    const std::string phase = argv[3];
    const std::string awaited(phase == "paging" ? onSaleCaption : downloadCaption);

    QApplication app(argc, argv);
    setUpApplication();
    initHttp();
    if (!loadEndpointOverrides(argv[1])) {
        return 3;
    }
    platform::setDataFolderOverride(argv[2]);
    setUpGlobals();
    installExitRoutine([](int workers) {
        std::printf("exit workers=%d globals=%s\n", workers, workers == 0 ? "freed" : "kept");
        std::fflush(stdout);
    });

    // Boxes (the announcement, say) are answered at once.
    ui::setMessageHook([](const ui::MessageRecord& m) {
        std::printf("message: %s\n", m.title.c_str());
        std::fflush(stdout);
    });

    // Answer the region dialog as a person would.
    QTimer dialogAnswer;
    QObject::connect(&dialogAnswer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<RegionDialog*>(QApplication::activeModalWidget())) {
            dialogAnswer.stop();
            dialog->findChild<QPushButton*>(QStringLiteral("按钮1"))->click();
        }
    });
    dialogAnswer.start(10);

    MainWindow window;
    ui::setMainWindow(&window);
    window.setClosingEndsProgram(true);
    installStartup(window, makeStartupHooks(window), [&window] { window.showAndActivate(); });

    // Close the window a little after the awaited step has shown its caption.
    QTimer closer;
    int seen = 0;
    std::string lastCaption;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (window.caption() != lastCaption) {
            lastCaption = window.caption();
            std::printf("caption: %s\n", lastCaption.c_str());
            std::fflush(stdout);
        }
        if (window.caption() == awaited && ++seen == 10) {
            std::printf("closing during %s\n", phase.c_str());
            std::fflush(stdout);
            window.close();
        }
    });
    closer.start(30);

    QApplication::exec();
    platform::endProgram(0);
}
