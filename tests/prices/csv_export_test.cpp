/*
 * Tests the price CSV export: quoting and formula guards for single cells, the file name, the
 * exact bytes and the cells read back. It also covers amounts under rates and cost settings,
 * number format under a decimal comma locale, choosing the games to export, and writing the file.
 * The fixture builds two games and 23 rate texts where only Taiwan (4.5) and Hong Kong (1.1) have
 * a rate. Read-back checks parse the output with the separate reader in csv_reader.h, after the
 * three-byte byte order mark.
 */
#include "prices/csv_export.h"
#include "tests/fakes/fake_game_list.h"
#include "tests/fakes/temp_folder.h"
#include "tests/prices/csv_reader.h"

#include <clocale>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <locale>

namespace pricewren {
namespace {

using testing::readCsv;

// A run of n commas, used to build the empty cells of regions with no price.
std::string commas(int n) {
    return std::string(static_cast<std::size_t>(n), ',');
}

TEST(CsvField, QuotesAndGuardsAsSpreadsheetsNeed) {
    struct Case {
        const char* cell;
        const char* written;
    };
    // A comma, double quote, CR or LF makes the cell quoted, with inner quotes doubled. A leading
    // =, +, -, @ or tab gets a single quote in front, and "=a,b" shows that guard is added before
    // the quoting. A leading single quote is left as it is.
    const Case cases[] = {
        {"", ""},
        {"plain 文字", "plain 文字"},
        {"a=b", "a=b"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\rhere", "\"cr\rhere\""},
        {"=1+2", "'=1+2"},
        {"+1", "'+1"},
        {"-1", "'-1"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\t=1", "'\t=1"},
        {"=a,b", "\"'=a,b\""},
        {"'quoted already", "'quoted already"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(csvField(c.cell), c.written);
    }
}

TEST(CsvFileName, RegionCodeAndDate) {
    // Month and day are padded to two digits.
    EXPECT_EQ(csvFileName("TW", 2024, 3, 9), "pricewren-TW-2024-03-09.csv");
    EXPECT_EQ(csvFileName("US", 2031, 12, 31), "pricewren-US-2031-12-31.csv");
}

class CsvExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A rate of "0" means no rate, so that region gets no converted amount.
        rateTexts.fill("0");
        rateTexts[0] = "4.5"; // TW
        rateTexts[1] = "1.1"; // HK

        CsvGame sims;
        sims.offerId = "OFB-EAST:1";
        sims.type = "本体(DGS)";
        // The name holds a comma, quotes and CR LF, so it must come out quoted with its quotes
        // doubled.
        sims.name = "Sims, \"Deluxe\"\r\nEdition";
        sims.storePath = "/sims/deluxe";
        sims.prices[0] = "1990.00";
        sims.prices[1] = "268.00";
        // KR's price "0" is written as it stands but gets an empty converted amount.
        sims.prices[2] = "0";    // a result without an amount
        sims.prices[4] = "5000"; // JP: no rate
        CsvGame formula;
        // Every text field of this game starts with a formula character, and only Taiwan prices
        // it.
        formula.offerId = "-1+1";
        formula.type = "DLC";
        formula.name = "=HYPERLINK(\"x\")";
        formula.storePath = "@path";
        formula.prices[0] = "100";
        games = {sims, formula};
    }

    std::array<std::string, 23> rateTexts;
    std::vector<CsvGame> games;
};

TEST_F(CsvExportTest, ExactBytes) {
    const std::string header =
        "商品ID,类型,名称,商店路径,"
        "台湾,台湾(人民币),香港,香港(人民币),韩国,韩国(人民币),新加坡,新加坡(人民币),"
        "日本,日本(人民币),俄罗斯,俄罗斯(人民币),泰国,泰国(人民币),美元区,美元区(人民币),"
        "欧元区,欧元区(人民币),英国,英国(人民币),澳洲,澳洲(人民币),波兰,波兰(人民币),"
        "瑞典,瑞典(人民币),挪威,挪威(人民币),巴西,巴西(人民币),印度,印度(人民币),"
        "南非,南非(人民币),加拿大,加拿大(人民币),菲律宾,菲律宾(人民币),"
        "马来西亚,马来西亚(人民币),阿根廷,阿根廷(人民币),土耳其,土耳其(人民币),"
        "越南,越南(人民币),最低价区域,最低价(人民币),币种\r\n";
    // Regions 4 to 23 after JP's pair: 18 regions of two empty cells each.
    const std::string sims = "OFB-EAST:1,本体(DGS),\"Sims, \"\"Deluxe\"\"\r\nEdition\","
                             "/sims/deluxe,1990.00,442.22,268.00,243.64,0,,,,5000,"
                             "" +
                             commas(2 * 18) + ",香港,243.64,CNY\r\n";
    const std::string formula = "'-1+1,DLC,\"'=HYPERLINK(\"\"x\"\")\",'@path,100,22.22" +
                                commas(2 * 22) + ",台湾,22.22,CNY\r\n";
    // Each amount is the price divided by the rate: 1990.00 / 4.5 = 442.22, 268.00 / 1.1 = 243.64
    // and 100 / 4.5 = 22.22. The lowest is Hong Kong's for the first game and Taiwan's for the
    // second, then the currency CNY.
    EXPECT_EQ(priceCsv(games, rateTexts), "\xEF\xBB\xBF" + header + sims + formula);
}

TEST_F(CsvExportTest, ReadsBackIntoTheSameCells) {
    const std::string bytes = priceCsv(games, rateTexts);
    ASSERT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
    const auto records = readCsv(std::string_view(bytes).substr(3));
    ASSERT_TRUE(records.has_value());
    ASSERT_EQ(records->size(), 3u);
    for (const auto& record : *records) {
        // 4 text cells, a price and an amount for each of 23 regions, then lowest region, lowest
        // amount and currency: 53 cells.
        EXPECT_EQ(record.size(), 4u + 2 * 23 + 3);
    }
    const auto& sims = (*records)[1];
    EXPECT_EQ(sims[0], "OFB-EAST:1");
    EXPECT_EQ(sims[2], "Sims, \"Deluxe\"\r\nEdition");
    EXPECT_EQ(sims[4], "1990.00");
    EXPECT_EQ(sims[5], "442.22");
    EXPECT_EQ(sims[8], "0");
    EXPECT_EQ(sims[9], "");
    EXPECT_EQ(sims[12], "5000");
    EXPECT_EQ(sims[13], ""); // JP has no rate
    // Index 50 is the lowest region and 51 its amount.
    EXPECT_EQ(sims[50], "香港");
    EXPECT_EQ(sims[51], "243.64");
    const auto& formula = (*records)[2];
    // Cells that would start a formula come back as text with the guarding quote.
    EXPECT_EQ(formula[0], "'-1+1");
    EXPECT_EQ(formula[2], "'=HYPERLINK(\"x\")");
    EXPECT_EQ(formula[3], "'@path");
}

TEST_F(CsvExportTest, AmountsAreWhatTheBuyerPaysInTheHomeCurrency) {
    // A Hong Kong buyer with a 2 % card fee who cannot use the Taiwan shop.
    CostSettings cost;
    cost.homeCurrency = "HKD";
    cost.cardFeePercent = 2;
    cost.excludedCountries = {"TW"};
    const std::string bytes = priceCsv(games, rateTexts, cost);
    const auto records = readCsv(std::string_view(bytes).substr(3));
    ASSERT_TRUE(records.has_value());
    ASSERT_EQ(records->size(), 3u);
    const auto& header = (*records)[0];
    // Headings name the home currency's code where the default heading says 人民币.
    EXPECT_EQ(header[5], "台湾(HKD)");
    EXPECT_EQ(header[51], "最低价(HKD)");
    EXPECT_EQ(header[52], "币种");
    const auto& sims = (*records)[1];
    EXPECT_EQ(sims[5], "496.17"); // 1990 ÷ 4.5 × 1.1 = 486.44, + 2 % 9.73
    EXPECT_EQ(sims[7], "268.00"); // the home currency's own shop: its price, no fee
    EXPECT_EQ(sims[50], "香港");
    // With Taiwan excluded, Hong Kong's own 268.00 is the lowest, and the currency cell says HKD.
    EXPECT_EQ(sims[51], "268.00");
    EXPECT_EQ(sims[52], "HKD");
    // Sold only where the buyer cannot buy: its amount is shown, but it is nobody's cheapest.
    const auto& formula = (*records)[2];
    // 100 / 4.5 × 1.1 = 24.44, and 2 % more makes 24.93.
    EXPECT_EQ(formula[5], "24.93");
    EXPECT_EQ(formula[50], "");
    EXPECT_EQ(formula[51], "");
}

// Amounts are money: two decimals always, and a decimal point whatever the locale says.
TEST(CsvAmounts, KeepTwoDecimalsUnderADecimalCommaLocale) {
    const std::string before = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    // Both the C locale and the C++ global locale are switched, so formatting through either would
    // give a decimal comma. Both are restored at the end for later tests.
    const std::locale global = std::locale::global(std::locale(std::setlocale(LC_ALL, nullptr)));
    const struct {
        const char* price;
        const char* rate;
        const char* amount;
    } cases[] = {
        {"116", "1", "116.00"},
        {"80.1", "1", "80.10"},
        {"0.5", "1", "0.50"},
        {"100", "4", "25.00"},
        {"1990.00", "4.5", "442.22"},
        {"0.01", "1", "0.01"},
        {"123456789", "1", "123456789.00"},
    };
    // 123456789 must keep every digit, with no grouping separator and no exponent.
    for (const auto& c : cases) {
        CsvGame game;
        game.offerId = "A";
        game.prices[0] = c.price;
        std::array<std::string, 23> rateTexts;
        rateTexts.fill("0");
        rateTexts[0] = c.rate;
        const std::string line = priceCsvLine(game, rateTexts);
        const auto records = readCsv(line);
        ASSERT_TRUE(records.has_value()) << line;
        ASSERT_EQ(records->size(), 1u);
        const auto& cells = records->front();
        EXPECT_EQ(cells[5], c.amount) << c.price << " / " << c.rate;  // 台湾(人民币)
        // With one priced region, its amount is also the lowest.
        EXPECT_EQ(cells[51], c.amount) << c.price << " / " << c.rate; // 最低价(人民币)
    }
    std::locale::global(global);
    std::setlocale(LC_ALL, before.c_str());
}

TEST(CsvGames, PricedRowsInListOrderWithTheFirstRecordOfAnOffer) {
    fakes::FakeGameList list;
    std::vector<GameRow> rows(4);
    const char* ids[] = {"C", "A", "NOT-PRICED", "B"};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i][column::offerId] = ids[i];
        rows[i][column::typeLabel] = std::string("type ") + ids[i];
        rows[i][column::itemName] = "item";
        rows[i][column::displayName] = std::string("name ") + ids[i];
        rows[i][column::offerPath] = std::string("/p/") + ids[i];
    }
    list.appendRows(rows);
    std::vector<PriceRecord> table(4);
    table[0].offerId = "A";
    table[0].prices[0] = "1";
    table[1].offerId = "B";
    table[1].prices[22] = "2";
    table[2].offerId = "C";
    table[3].offerId = "A"; // never found: the first record of an id is the one kept current
    table[3].prices[0] = "stale";

    // Games follow the list order C, A, B. NOT-PRICED has no record and is left out, while C is
    // kept although its record has no prices. Of the two records for A only the first counts, so
    // "stale" never appears.
    const auto games = gamesToExport(ExportRows{list.rowCells(exportColumns)}, table);
    ASSERT_EQ(games.size(), 3u);
    EXPECT_EQ(games[0].offerId, "C");
    EXPECT_EQ(games[1].offerId, "A");
    EXPECT_EQ(games[1].type, "type A");
    EXPECT_EQ(games[1].name, "name A");
    EXPECT_EQ(games[1].storePath, "/p/A");
    EXPECT_EQ(games[1].prices[0], "1");
    EXPECT_EQ(games[2].offerId, "B");
    EXPECT_EQ(games[2].prices[22], "2");
}

// The file written a game at a time holds the same bytes as the whole text, reports how far it
// is, and takes the place of what stood at the path: a symbolic link there is replaced, the file
// it pointed to is left alone; a folder that does not exist leaves everything as it was.
TEST_F(CsvExportTest, TheWrittenFileReplacesALinkNotItsTarget) {
    namespace fs = std::filesystem;
    const fs::path folder = testing::freshFolder("csv");
    const fs::path elsewhere = folder / "elsewhere.txt";
    std::ofstream(elsewhere, std::ios::binary) << "not to be touched";
    const fs::path path = folder / "prices.csv";
    fs::create_symlink(elsewhere, path);

    std::vector<CsvGame> many;
    // 1200 games alternate between the fixture's two, each with a unique id.
    for (int i = 0; i < 1200; ++i) {
        CsvGame game = games[static_cast<std::size_t>(i % 2)];
        game.offerId += "-" + std::to_string(i);
        many.push_back(game);
    }
    std::vector<std::size_t> reported;
    ASSERT_TRUE(writePriceCsvFile(path.string(), many, rateTexts,
                                  [&](std::size_t written) { reported.push_back(written); }));
    // The link is gone and a regular file stands at the path, while the target keeps its text.
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_EQ(testing::readBytes(path), priceCsv(many, rateTexts));
    EXPECT_EQ(testing::readBytes(elsewhere), "not to be touched");
    ASSERT_FALSE(reported.empty());
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    // Progress reports never go down, and the last one is the number of games.
    EXPECT_EQ(reported.back(), many.size());
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);

    // A path under a missing folder fails and adds nothing: the folder still holds only the target
    // and the written file.
    EXPECT_FALSE(writePriceCsvFile((folder / "missing" / "x.csv").string(), many, rateTexts));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
    fs::remove_all(folder);
}

} // namespace
} // namespace pricewren
