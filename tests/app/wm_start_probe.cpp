// The program as it starts for a user (programStart, the same steps as the installed program),
// with one addition for the test that drives it from outside under a real window manager: once
// the catalog is listed and the window has settled, it prints the window's X id and where on
// the screen (in device pixels) its 退出 button is, so that the test can click it as a user
// would. Boxes the start-up shows (the demo store's announcement) are answered and printed.
//   wm_start_probe      (run from the data folder it keeps its files in)

#include "app/program_start.h"
#include "ui/game_list.h"
#include "ui/main_window.h"
#include "ui/message_box.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <string>

using namespace pricewren;

namespace {

// How long the window is left alone after its start-up before it is reported.
constexpr int settleMs = 1000;

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void reportWhenReady() {
    ui::setMessageHook([](const ui::MessageRecord& m) { say("message: " + m.text); });
    auto* poll = new QTimer(QCoreApplication::instance());
    poll->setInterval(100);
    QObject::connect(poll, &QTimer::timeout, poll, [poll] {
        auto* window = qobject_cast<MainWindow*>(ui::mainWindow());
        if (window == nullptr || !window->isVisible() || !window->isEnabled() ||
            window->windowHandle() == nullptr || !window->windowHandle()->isExposed() ||
            window->gameList().rowCount() == 0) {
            return;
        }
        poll->stop();
        QTimer::singleShot(settleMs, window, [window] {
            QWidget* quit = window->control("按钮1");
            if (quit == nullptr) {
                say("no quit button");
                return;
            }
            const qreal ratio = window->windowHandle()->devicePixelRatio();
            const QPoint centre = quit->mapToGlobal(quit->rect().center());
            const QRect inner = window->geometry();
            const QRect outer = window->frameGeometry();
            say("as Qt sees it: client " + std::to_string(inner.x()) + "," +
                std::to_string(inner.y()) + " frame " + std::to_string(outer.x()) + "," +
                std::to_string(outer.y()) + " " + std::to_string(outer.width()) + "x" +
                std::to_string(outer.height()));
            say("ready " + std::to_string(window->winId()) + " " +
                std::to_string(qRound(centre.x() * ratio)) + " " +
                std::to_string(qRound(centre.y() * ratio)));
        });
    });
    poll->start();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(reportWhenReady)

int main(int argc, char** argv) {
    return programStart(argc, argv);
}
