#include "app/program_start.h"

#include "app/feature_wiring.h"
#include "app/main_window.h"
#include "app/program_font.h"
#include "app/startup.h"
#include "platform/platform.h"
#include "platform/qt_binding.h"
#include "support/globals/program_globals.h"
#include "support/http/endpoints.h"
#include "support/http/http_request.h"

#include <QApplication>

namespace pricewren {

void setUpApplication() {
    QCoreApplication::setApplicationName(QStringLiteral("Pricewren"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PRICEWREN_VERSION));
    QApplication::setFont(programFont());
}

int programStart(int argc, char** argv) {
    QApplication app(argc, argv);
    setUpApplication();

    initHttp();
    loadEndpointOverrides(platform::programFolder() + "/endpoints.ini");
    setUpGlobals();
    platform::setExitRoutine([] {
        // Workers end with the process and may still be reading the program-wide objects
        // (the exit button during the catalog download): free them only when none is left.
        // The system takes the memory back either way.
        if (platform::workerThreadsRunning() == 0) {
            tearDownGlobals();
        }
    });

    MainWindow window;
    platform::setMainWindow(&window);
    wireWindowFeatures(window);
    installStartup(window, makeStartupHooks(window));
    window.setClosingEndsProgram(true);
    window.showAndActivate();
    QApplication::exec();
    // The window's close normally ends the program already; whatever ended the loop, the
    // program ends the same way.
    platform::endProgram(0);
}

} // namespace pricewren
