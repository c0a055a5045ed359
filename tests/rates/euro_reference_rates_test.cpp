// The euro reference rates file read into the program's rates (units per yuan): a file of the
// published shape, and files that must fail over, whole or for one currency.

#include "prices/price_cells.h"
#include "rates/euro_reference_rates.h"
#include "support/core/numbers.h"
#include "tools/demo_store/demo_pages.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace pricewren {
namespace {

std::string fixture() {
    std::ifstream in(std::string(PRICEWREN_TEST_FIXTURES) + "/eurofxref-daily.xml",
                     std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The 23 regions' currencies.
const std::vector<std::string> regionCurrencies = {
    "TWD", "HKD", "KRW", "SGD", "JPY", "RUB", "THB", "USD", "EUR", "GBP", "AUD", "PLN",
    "SEK", "NOK", "BRL", "INR", "ZAR", "CAD", "PHP", "MYR", "ARS", "TRY", "VND"};

TEST(EuroReferenceRates, ThePublishedShapeGivesNineteenRatesPerYuan) {
    const std::optional<EuroReferenceRates> read = readEuroReferenceRates(fixture());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->date, "2026-12-11");
    EXPECT_EQ(read->perEuro.size(), 30u);
    const auto perYuan = ratesPerYuan(*read, regionCurrencies);
    ASSERT_TRUE(perYuan);
    EXPECT_EQ(perYuan->size(), 19u);
    for (const char* missing : {"TWD", "RUB", "ARS", "VND"}) {
        EXPECT_FALSE(perYuan->contains(missing)) << missing; // left to the other sources
    }
    // rate(X) / rate(CNY) to six significant digits (two decimals at least for large ones).
    const std::map<std::string, std::string> expected = {
        {"USD", "0.138882"}, {"EUR", "0.128002"}, {"GBP", "0.107797"}, {"JPY", "20.7811"},
        {"KRW", "194.699"},  {"HKD", "1.08047"},  {"INR", "11.7589"},  {"TRY", "4.74272"},
    };
    for (const auto& [code, text] : expected) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(perYuan->contains(code));
        EXPECT_DOUBLE_EQ(leadingNumber(perYuan->at(code)), leadingNumber(text));
    }
    // Every rate is exactly what six significant digits of the quotient give.
    for (const auto& [code, text] : *perYuan) {
        const double perEuro = code == "EUR" ? 1.0 : read->perEuro.at(code);
        const double exact = perEuro / 7.8124;
        const double written = leadingNumber(text);
        const int magnitude = static_cast<int>(std::floor(std::log10(exact)));
        const double unit = std::pow(10.0, std::min(magnitude - 5, -2));
        EXPECT_LE(std::fabs(written - exact), unit / 2 + 1e-12) << code << " " << text;
    }
}

TEST(EuroReferenceRates, WithoutAYuanRateTheSourceFailsAsAWhole) {
    std::string text = fixture();
    const std::string yuanLine = "<Cube currency='CNY' rate='7.8124'/>";
    text.erase(text.find(yuanLine), yuanLine.size());
    const auto read = readEuroReferenceRates(text);
    ASSERT_TRUE(read);
    EXPECT_FALSE(ratesPerYuan(*read, regionCurrencies));
    for (const char* broken : {"rate='0'", "rate='-7.8'", "rate='abc'", "rate='1e5'", "rate=''"}) {
        SCOPED_TRACE(broken);
        std::string bad = fixture();
        bad.replace(bad.find("rate='7.8124'"), std::string("rate='7.8124'").size(), broken);
        const auto badRead = readEuroReferenceRates(bad);
        ASSERT_TRUE(badRead);
        EXPECT_FALSE(ratesPerYuan(*badRead, regionCurrencies));
    }
}

TEST(EuroReferenceRates, ABadRateIsNeverTakenAndOnlyThatCurrencyFallsBack) {
    for (const char* rate : {"0", "0.0", "-1.0850", "NaN", "inf", "1e3", "1,0850", "", "1.08.5"}) {
        SCOPED_TRACE(rate);
        std::string text = fixture();
        const std::string usd = "rate='1.0850'";
        text.replace(text.find(usd), usd.size(), std::string("rate='") + rate + "'");
        const auto read = readEuroReferenceRates(text);
        ASSERT_TRUE(read);
        const auto perYuan = ratesPerYuan(*read, regionCurrencies);
        ASSERT_TRUE(perYuan);
        EXPECT_FALSE(perYuan->contains("USD"));
        EXPECT_EQ(perYuan->size(), 18u);
    }
}

TEST(EuroReferenceRates, TextThatIsNoRatesFileGivesNothing) {
    const char* texts[] = {
        "",
        "<html><body>维护中</body></html>",
        "<Cube><Cube time='2026-12-11'></Cube></Cube>",
        "<Cube currency='usd' rate='1.0'/>", // not a currency code
        "<Cube currency='USDX' rate='1.0'/>",
        "<Cube currency='USD' rate='1.0", // cut off
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(readEuroReferenceRates(text));
    }
    // Double quotes, as other publishers of the same shape write them, read the same.
    const auto read =
        readEuroReferenceRates("<Cube><Cube time=\"2026-12-11\"><Cube currency=\"CNY\" rate=\"8\"/>"
                               "<Cube currency=\"USD\" rate=\"1\"/></Cube></Cube>");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->date, "2026-12-11");
    const auto perYuan = ratesPerYuan(*read, {"USD", "EUR"});
    ASSERT_TRUE(perYuan);
    EXPECT_EQ(perYuan->at("USD"), "0.125");
    EXPECT_EQ(perYuan->at("EUR"), "0.125");
}

// The file's date is a real day written YYYY-MM-DD, or nothing of the file is taken; the reason
// says it was the date.
TEST(EuroReferenceRates, ADateThatIsNoCalendarDayFailsTheWholeFile) {
    const struct {
        const char* time;
        bool valid;
    } cases[] = {
        {"2026-12-11", true},   {"2024-02-29", true},   {"1999-01-04", true},
        {"2026-12\n11", false}, {"2026-12\r11", false}, {"&lol9;", false},
        {"1970,01,01", false},  {"1970-01-01", false},  {"2026-02-29", false},
        {"2026-13-01", false},  {"2026-12-1", false},   {"2026-12-11T00:00", false},
        {" 2026-12-11", false}, {"+026-12-11", false},  {"2026-00-10", false},
    };
    for (const auto& c : cases) {
        const std::string time = c.time;
        SCOPED_TRACE(time);
        std::string text = fixture();
        text.replace(text.find("2026-12-11"), 10, time);
        EuroFileFault fault = EuroFileFault::NotRatesFile;
        const auto read = readEuroReferenceRates(text, &fault);
        EXPECT_EQ(read.has_value(), c.valid);
        if (read) {
            EXPECT_EQ(read->date, time);
        } else {
            EXPECT_EQ(fault, EuroFileFault::BadDate);
        }
    }
}

// Only the first dated set is read: a currency it lacks is not taken from an older day below it
// and labelled with the first day's date.
TEST(EuroReferenceRates, OnlyTheFirstDatedSetIsRead) {
    const auto read = readEuroReferenceRates(
        "<Cube><Cube time='2026-12-11'><Cube currency='CNY' rate='8'/>"
        "<Cube currency='USD' rate='1'/></Cube>"
        "<Cube time='2026-12-10'><Cube currency='CNY' rate='7'/><Cube currency='USD' rate='2'/>"
        "<Cube currency='JPY' rate='160'/></Cube></Cube>");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->date, "2026-12-11");
    EXPECT_EQ(read->perEuro, (std::map<std::string, double>{{"CNY", 8}, {"USD", 1}}));
    // Rates outside any dated set are no day's rates.
    EuroFileFault fault = EuroFileFault::BadDate;
    EXPECT_FALSE(readEuroReferenceRates(
        "<Cube><Cube currency='CNY' rate='8'/><Cube currency='USD' rate='1'/></Cube>", &fault));
    EXPECT_EQ(fault, EuroFileFault::NotRatesFile);
}

// A rate per yuan is taken only where a rate field's value would be used; a currency outside the
// bounds is left to the other sources and named as unusable. A tiny yuan rate makes all of them
// so.
TEST(EuroReferenceRates, RatesPerYuanOutsideTheUsableBoundsAreNotTaken) {
    const struct {
        const char* yuan;
        const char* usd;
        bool usdTaken;
        bool eurTaken;
    } cases[] = {
        {"7.8124", "1.0850", true, true},
        {"0.000000000001", "1.0850", false, false}, // USD would be 1.085e12 per yuan
        {"7.8124", "1e-9", false, true},            // not a plain decimal: never read
        {"7.8124", "0.0000001", false, true},       // 1.3e-8 per yuan
        {"7.8124", "99999999999", false, true},     // 1.3e10 per yuan
        {"100000000", "1.0850", false, false},      // 1.1e-8 per yuan
        {"7.8124", "0.001", true, true},            // 0.000128 per yuan: still usable
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.yuan) + " " + c.usd);
        std::string text = fixture();
        text.replace(text.find("rate='7.8124'"), 13, std::string("rate='") + c.yuan + "'");
        text.replace(text.find("rate='1.0850'"), 13, std::string("rate='") + c.usd + "'");
        const auto read = readEuroReferenceRates(text);
        ASSERT_TRUE(read);
        std::vector<std::string> unusable;
        const auto perYuan = ratesPerYuan(*read, {"USD", "EUR"}, &unusable);
        ASSERT_TRUE(perYuan);
        EXPECT_EQ(perYuan->contains("USD"), c.usdTaken);
        EXPECT_EQ(perYuan->contains("EUR"), c.eurTaken);
        for (const auto& [code, rate] : *perYuan) {
            EXPECT_TRUE(usableRate(rate)) << code << " " << rate;
        }
        EXPECT_EQ(std::find(unusable.begin(), unusable.end(), "EUR") != unusable.end(),
                  !c.eurTaken);
    }
}

// The demo store serves a file of the same shape, with the same rates its sites quote.
TEST(EuroReferenceRates, TheDemoStoresFileReadsAsThePublishedOne) {
    const auto read = readEuroReferenceRates(euroReferenceRatesFile("2026-12-11"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->date, "2026-12-11");
    const auto perYuan = ratesPerYuan(*read, regionCurrencies);
    ASSERT_TRUE(perYuan);
    EXPECT_EQ(perYuan->size(), 19u);
    for (const auto& [code, text] : *perYuan) {
        SCOPED_TRACE(code);
        EXPECT_NEAR(leadingNumber(text), demoRate(RateSite::Ecb, code),
                    demoRate(RateSite::Ecb, code) * 1e-4);
    }
    for (const std::string& code : demoCurrenciesWithoutEuroRate()) {
        EXPECT_FALSE(perYuan->contains(code)) << code;
    }
    const auto broken = readEuroReferenceRates(euroReferenceRatesFile("2026-12-11", false));
    ASSERT_TRUE(broken);
    EXPECT_FALSE(ratesPerYuan(*broken, regionCurrencies));
}

} // namespace
} // namespace pricewren
