#pragma once
// The one QApplication of a test program, made on first use on the test's main thread.

class QApplication;

namespace pricewren::test {

QApplication& testApp();

// A first member or base that makes the application before the widgets of a fixture.
struct UsesApp {
    UsesApp() { testApp(); }
};

} // namespace pricewren::test
