#include "tests/platform/test_app.h"

#include <QApplication>

namespace pricewren::test {

QApplication& testApp() {
    static int argc = 1;
    static char name[] = "pricewren-test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: widgets of finished tests may still refer to it at process exit.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

} // namespace pricewren::test
