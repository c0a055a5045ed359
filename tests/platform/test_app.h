#pragma once
// The one QApplication of a test program, made on first use on the test's main thread.

class QApplication;

namespace pricewren::test {

QApplication& testApp();

} // namespace pricewren::test
