// Numbers must read and write the same under a decimal-comma locale. QApplication sets the C
// library's locale from the environment, so this program asks for de_DE.UTF-8 before making one;
// the test command generates that locale.

#include "catalog/catalog_listing.h"
#include "support/core/numbers.h"

#include <QApplication>
#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace pricewren {
namespace {

TEST(DecimalCommaLocale, NumbersIgnoreTheUserLocale) {
    const std::string numeric = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_NE(numeric.find("de_DE"), std::string::npos)
        << "de_DE.UTF-8 is not generated on this machine; numeric locale is " << numeric;

    struct Case {
        const char* text;
        double value;
    };
    const Case reads[] = {{"4.35", 4.35},     {"1990.00 (442.22)", 1990.0},
                          {" -0.5e1x", -5.0}, {"3,5", 3.0},
                          {"+7.25", 7.25},    {".5", 0.5}};
    for (const Case& c : reads) {
        EXPECT_DOUBLE_EQ(leadingNumber(c.text), c.value) << c.text;
    }
    EXPECT_FLOAT_EQ(leadingNumberSingle("4.5"), 4.5f);

    EXPECT_EQ(formatNumber(12.5), "12.5");
    EXPECT_EQ(formatNumber(roundHalfAway(1990.0 / 4.5, 2)), "442.22");
    EXPECT_EQ(formatNumber(1e-5), "1e-05");
    EXPECT_EQ(progressCaption(1, 8), std::string(loadingItemsCaption) + "12.5%");
}

} // namespace
} // namespace pricewren

int main(int argc, char** argv) {
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    QApplication app(argc, argv); // sets the C locale from the environment, as the program does
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
