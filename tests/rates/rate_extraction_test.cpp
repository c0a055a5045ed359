// Reading a rate out of small pages in each site's layout.

#include "rates/rate_sources.h"

#include <gtest/gtest.h>
#include <string>

namespace pricewren {
namespace {

std::string cha123Row(const std::string& cell) {
    return "<table><tr><th>人民币</th><th>XXX</th></tr>\n<tr><td>1</td><td>" + cell +
           "</td><td>今日</td></tr>\n</table>";
}
std::string ip138Row(const std::string& cell) {
    return "<table><tr><td><p>人民币<p></td><td><p>XXX</p></td></tr>\n<tr><td><p>1<p></td><td><p>" +
           cell + "</p></td><td><p>即时汇率</p></td></tr>\n</table>";
}
std::string guzhi91Row(const std::string& cell) {
    return "<div class=\"result\"><span>1 CNY = <strong>" + cell + "</strong> </span></div>\n";
}
std::string cha55Row(const std::string& cell) {
    return "<p><span class=\"gray\">1</span>CNY<span class=\"gray\">=</span><span "
           "class=\"pink\">" +
           cell + "</span>XXX</p>\n";
}

std::string rowOf(RateSource source, const std::string& cell) {
    switch (source) {
    case RateSource::Cha123:
        return cha123Row(cell);
    case RateSource::Ip138:
        return ip138Row(cell);
    case RateSource::Guzhi91:
        return guzhi91Row(cell);
    case RateSource::Cha55:
        return cha55Row(cell);
    case RateSource::Ecb:
        break; // no page of one currency
    }
    return {};
}

TEST(RateExtraction, PagesInEachSitesLayout) {
    struct Case {
        const char* name;
        RateSource source;
        std::string page;
        const char* code;
        const char* rate;
    };
    const Case cases[] = {
        {"ip138 row of one yuan", RateSource::Ip138, ip138Row("4.5213 XXX"), "XXX", "4.5213"},
        {"91guzhi thousands", RateSource::Guzhi91, guzhi91Row("3,456.785 XXX"), "XXX", "3456.79"},
        {"a tiny rate keeps its digits", RateSource::Cha123, cha123Row("0.005 XXX"), "XXX",
         "0.005"},
        {"55cha amount and code", RateSource::Cha55, cha55Row("0.1384 USD"), "USD", "0.1384"},
        {"55cha amount alone", RateSource::Cha55, cha55Row("7.0812"), "XXX", "7.0812"},
        {"first row wins", RateSource::Cha123,
         cha123Row("4.4321 XXX") + "\n<tr><td>1</td><td>9.9999 XXX</td><td>", "XXX", "4.4321"},
        {"first strong wins", RateSource::Guzhi91, guzhi91Row("1.5 XXX") + guzhi91Row("2.5 XXX"),
         "XXX", "1.5"},
        {"code before the amount", RateSource::Cha123, cha123Row("XXX 0.1389"), "XXX", "0.1389"},
        {"whole number", RateSource::Cha123, cha123Row("186 XXX"), "XXX", "186"},
        // The pattern matches without regard to case, the deletions do not: the upper-case
        // cell markup stays in front of the number.
        {"upper-case markup", RateSource::Ip138,
         "<TR><TD><P>1<P></TD><TD><P>4.5213 XXX</P></TD><TD><P>", "XXX", "0"},
        {"a word instead of a number", RateSource::Cha123, cha123Row("暂无 XXX"), "XXX", "0"},
        {"negative figure", RateSource::Cha123, cha123Row("-4.5 XXX"), "XXX", "0"},
        {"zero", RateSource::Cha123, cha123Row("0.000 XXX"), "XXX", "0"},
        {"beyond double precision", RateSource::Guzhi91, guzhi91Row("1e999 XXX"), "XXX", "0"},
        {"row of ten yuan only", RateSource::Cha123,
         "<tr><td>10</td><td>44.321 XXX</td><td>今日</td></tr>", "XXX", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(extractRate(c.source, c.page, c.code), c.rate);
    }
}

TEST(RateExtraction, RatesKeepSixSignificantDigits) {
    // Two decimals moved the yuan amounts of the currencies near 0.1 by several per cent; the
    // figure is kept as the site gives it, rounded half away from zero at the sixth significant
    // digit of the parsed double (never at a place coarser than the second decimal).
    struct Case {
        const char* cell;
        const char* rate;
    };
    const Case cases[] = {
        {"0.128336", "0.128336"},
        {"4.5213", "4.5213"},
        {"3,456.785", "3456.79"},
        {"12.03125", "12.0313"},   // an exact half at the seventh digit goes away from zero
        {"0.1283365", "0.128336"}, // this one's double lies a hair below the half
        {"0.12833649", "0.128336"},
        {"186.123456", "186.123"},
        {"0.110000", "0.11"}, // no trailing zeros
        {"7.00", "7"},
        {"12345.678", "12345.68"},
        {"0.00001234567", "1.23457e-05"}, // written as the program writes every number
        {"1e39", "1e+39"},                // finite, so a rate
        {"0", "0"},
        {"0.0000", "0"},
        {"-0.1283", "0"},
        {"1e999", "0"}, // not finite
        {"", "0"},
    };
    for (RateSource source : kRatePageSites) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(rateSourceName(source)) + " " + c.cell);
            EXPECT_EQ(extractRate(source, rowOf(source, std::string(c.cell) + " XXX"), "XXX"),
                      c.rate);
        }
    }
}

TEST(RateExtraction, OnlyThousandsCommasAreDeleted) {
    // A comma with a digit before it and exactly three digits after it (then no further digit)
    // groups thousands; any other comma between digits is a decimal comma.
    struct Case {
        const char* cell;
        const char* rate;
    };
    const Case cases[] = {
        {"3,456.785", "3456.79"},
        {"1,234,567.5", "1234567.5"},
        {"4,52", "4.52"},
        {"0,1283", "0.1283"},
        {"3,412.5", "3412.5"},
        {"1,234,567", "1234567"},
        {"1,2345", "1.2345"}, // four digits after it: not a thousands group
        {"4,5", "4.5"},
        {"0,128336", "0.128336"},
        {",5", "0"},       // no digit before it: not part of the number
        {"4,", "4"},       // no digit after it
        {"4, 52", "4.52"}, // spaces are deleted first, as before
    };
    for (RateSource source : kRatePageSites) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(rateSourceName(source)) + " " + c.cell);
            EXPECT_EQ(extractRate(source, rowOf(source, std::string(c.cell) + " XXX"), "XXX"),
                      c.rate);
        }
    }
}

TEST(RateExtraction, EverySiteIgnoresThousandsCommasAndNeedsItsPattern) {
    for (RateSource source : kRatePageSites) {
        SCOPED_TRACE(std::string(rateSourceName(source)));
        EXPECT_EQ(extractRate(source, rowOf(source, "3,412.5 XXX"), "XXX"), "3412.5");
        EXPECT_EQ(extractRate(source, rowOf(source, "1,234,567 XXX"), "XXX"), "1234567");
        EXPECT_EQ(extractRate(source, "<html><body>没有该货币</body></html>", "XXX"), "0");
        EXPECT_EQ(extractRate(source, "", "XXX"), "0");
    }
}

TEST(RateExtraction, EachSitesPatternIsItsOwn) {
    // A row in one site's layout means nothing to another site's reader.
    for (RateSource page : kRatePageSites) {
        for (RateSource reader : kRatePageSites) {
            SCOPED_TRACE(std::string(rateSourceName(page)) + " read as " +
                         std::string(rateSourceName(reader)));
            const std::string rate = extractRate(reader, rowOf(page, "4.5213 XXX"), "XXX");
            EXPECT_EQ(rate, page == reader ? "4.5213" : "0");
        }
        // The euro reference rates are read as a file, never out of a site's page.
        EXPECT_EQ(extractRate(RateSource::Ecb, rowOf(page, "4.5213 XXX"), "XXX"), "0");
    }
}

TEST(RateSources, SelectorIndexes) {
    struct Case {
        int index;
        bool valid;
        const char* name;
    };
    const Case cases[] = {{0, true, "123CHA"}, {1, true, "IP138"},    {2, true, "91guzhi"},
                          {3, true, "55cha"},  {4, true, "欧洲央行"}, {-1, false, ""},
                          {5, false, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const auto source = rateSourceAt(c.index);
        ASSERT_EQ(source.has_value(), c.valid);
        if (source) {
            EXPECT_EQ(rateSourceName(*source), c.name);
            // The settings file's word for it reads back as the same source.
            EXPECT_EQ(rateSourceFromKey(rateSourceKey(*source)), source);
        }
    }
    for (const char* word : {"", "ECB", "ip 138", "manual", "欧洲央行"}) {
        EXPECT_FALSE(rateSourceFromKey(word)) << word;
    }
    EXPECT_EQ(rateProgressText("USD"), "正在查询 USD 的汇率");
}

} // namespace
} // namespace pricewren
