// Kept catalogs per region against the demo store on loopback: a download is kept, a start
// without the store lists it, a damaged one falls through to the local file and then to the
// failure of a start with no catalog at all.

#include "catalog/catalog_run.h"
#include "catalog/kept_catalog.h"
#include "support/module/gzip_codec.h"
#include "tests/catalog/demo_store_fixture.h"
#include "tests/fakes/fake_window.h"
#include "tests/fakes/temp_folder.h"

#include <gtest/gtest.h>

namespace pricewren {
namespace {

namespace fs = std::filesystem;
using testing::DemoStoreTest;
using testing::ProgramEnded;

constexpr const char* localCatalog = R"({"offers":[{"offerId":"LOCAL-1","offerType":"Base Game",)"
                                     R"("countries":{"isPurchasable":"Y"}}]})";

class KeptCatalogTest : public DemoStoreTest {
protected:
    void start(const char* region, const char* language) {
        setUpGlobals();
        globals().dataRegionCode = region;
        globals().nameLanguage = language;
        messages.clear();
    }

    std::vector<GameRow> rowsOf(fakes::FakeWindow& window) {
        std::vector<GameRow> rows;
        for (int row = 0; row < window.list().rowCount(); ++row) {
            GameRow cells;
            for (int c = 0; c < column::count; ++c) {
                cells[static_cast<std::size_t>(c)] = window.list().cell(row, c);
            }
            rows.push_back(cells);
        }
        return rows;
    }

    void refuseCatalogs() {
        DemoFault refused;
        refused.status = 503;
        store->setFault(DemoStore::catalogPath("TW", true), refused);
        store->setFault(DemoStore::catalogPath("TW", false), refused);
        store->setFault(DemoStore::catalogPath("HK", true), refused);
    }

    fs::path kept(const char* name) const { return folder / name; }
};

TEST(KeptCatalogName, RegionAndLocaleOfTheCatalogAddress) {
    struct Case {
        const char* region;
        const char* language;
        const char* name;
    };
    const Case cases[] = {
        {"TW", "繁中", "catalog-TW-zh_TW.json.gz"},
        {"HK", "繁中", "catalog-HK-zh_TW.json.gz"},
        {"HK", "英文", "catalog-HK-en_HK.json.gz"},
        {"US", "", "catalog-US-en_US.json.gz"},
        {"../", "英文", ""},
        {"", "英文", ""},
        {"T/", "繁中", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.region) + " " + c.language);
        EXPECT_EQ(keptCatalogName(c.region, c.language), c.name);
    }
}

TEST_F(KeptCatalogTest, ASuccessfulDownloadIsKeptPerRegionAndLanguage) {
    struct Case {
        const char* region;
        const char* language;
        const char* file;
        bool chinese;
    };
    const Case cases[] = {
        {"TW", "繁中", "catalog-TW-zh_TW.json.gz", true},
        {"HK", "英文", "catalog-HK-en_HK.json.gz", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        start(c.region, c.language);
        fakes::FakeWindow window;
        catalogRun(window);
        ASSERT_GT(window.list().rowCount(), 0);
        ASSERT_TRUE(fs::exists(kept(c.file)));
        const std::string bytes = testing::readBytes(kept(c.file));
        EXPECT_EQ(globals().gzipCodec->decompress(bytes), store->catalog(c.chinese).json);
    }
    // Nothing else was written beside them.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        files += entry.path().filename().string().starts_with("catalog-") ? 1 : 0;
    }
    EXPECT_EQ(files, 2);
}

TEST_F(KeptCatalogTest, AKeptCatalogThatIsALinkIsReplacedAndItsTargetLeftAlone) {
    // The kept catalog's name links to another file, in the folder or outside it: the download
    // takes the link's place, the file it pointed to keeps its bytes.
    const fs::path elsewhere = folder / "elsewhere";
    fs::create_directories(elsewhere);
    struct Case {
        const char* pointsTo;
        fs::path target;
    };
    const Case cases[] = {
        {"elsewhere/notes.txt", elsewhere / "notes.txt"},
        {"origin_data.json", folder / "origin_data.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pointsTo);
        const fs::path name = kept("catalog-TW-zh_TW.json.gz");
        fs::remove(name);
        testing::writeBytes(c.target, localCatalog);
        fs::create_symlink(c.pointsTo, name);

        start("TW", "繁中");
        fakes::FakeWindow window;
        catalogRun(window);
        ASSERT_GT(window.list().rowCount(), 0);

        EXPECT_FALSE(fs::is_symlink(name));
        EXPECT_EQ(globals().gzipCodec->decompress(testing::readBytes(name)),
                  store->catalog(true).json);
        EXPECT_EQ(testing::readBytes(c.target), localCatalog);
    }
}

TEST_F(KeptCatalogTest, TheNextStartWithoutTheStoreListsTheKeptCatalog) {
    start("TW", "繁中");
    fakes::FakeWindow first;
    catalogRun(first);
    const std::vector<GameRow> firstRows = rowsOf(first);
    ASSERT_GT(firstRows.size(), 1u);

    for (const bool localFile : {false, true}) {
        SCOPED_TRACE(localFile ? "with origin_data.json" : "without origin_data.json");
        if (localFile) {
            testing::writeBytes(folder / "origin_data.json", localCatalog);
        }
        start("TW", "繁中");
        refuseCatalogs();
        fakes::FakeWindow window;
        catalogRun(window);
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages[0].text, "最新商店数据加载失败,将使用本地数据");
        EXPECT_EQ(messages[0].title, "提示");
        EXPECT_EQ(rowsOf(window), firstRows);
    }
}

TEST_F(KeptCatalogTest, ADamagedOrForeignKeptCatalogCountsAsMissing) {
    start("TW", "繁中");
    const std::string goodGzip = globals().gzipCodec->compress(store->catalog(true).json);
    struct Case {
        const char* name;
        const char* file;
        std::string bytes;
    };
    const Case cases[] = {
        {"garbage", "catalog-TW-zh_TW.json.gz", std::string(4096, '\x5a')},
        {"cut short", "catalog-TW-zh_TW.json.gz", goodGzip.substr(0, goodGzip.size() / 2)},
        {"no JSON inside", "catalog-TW-zh_TW.json.gz",
         globals().gzipCodec->compress("offers: none")},
        {"empty", "catalog-TW-zh_TW.json.gz", ""},
        {"another language's", "catalog-TW-en_TW.json.gz", goodGzip},
        {"another region's", "catalog-HK-zh_TW.json.gz", goodGzip},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool localFile : {true, false}) {
            SCOPED_TRACE(localFile ? "with origin_data.json" : "without origin_data.json");
            for (const auto& entry : fs::directory_iterator(folder)) {
                const std::string name = entry.path().filename().string();
                if (name.starts_with("catalog-") || name == "origin_data.json") {
                    fs::remove(entry.path());
                }
            }
            testing::writeBytes(kept(c.file), c.bytes);
            if (localFile) {
                testing::writeBytes(folder / "origin_data.json", localCatalog);
            }
            start("TW", "繁中");
            refuseCatalogs();
            fakes::FakeWindow window;
            if (localFile) {
                catalogRun(window);
                ASSERT_EQ(messages.size(), 1u);
                EXPECT_EQ(messages[0].text, "最新商店数据加载失败,将使用本地数据");
                ASSERT_EQ(window.list().rowCount(), 1);
                EXPECT_EQ(window.list().cell(0, column::offerId), "LOCAL-1");
            } else {
                EXPECT_THROW(catalogRun(window), ProgramEnded);
                ASSERT_EQ(messages.size(), 1u);
                EXPECT_EQ(messages[0].text, "商店数据加载失败,请重试!");
                EXPECT_EQ(messages[0].title, "错误");
                EXPECT_EQ(window.list().rowCount(), 0);
            }
            // The damaged file is left as it was: the next download replaces it.
            EXPECT_EQ(testing::readBytes(kept(c.file)), c.bytes);
        }
    }
}

TEST_F(KeptCatalogTest, AFailedDownloadLeavesTheKeptCatalogAsItWas) {
    start("TW", "繁中");
    fakes::FakeWindow first;
    catalogRun(first);
    const std::string before = testing::readBytes(kept("catalog-TW-zh_TW.json.gz"));
    ASSERT_FALSE(before.empty());

    struct Case {
        const char* name;
        DemoFault fault;
    };
    DemoFault garbage;
    garbage.garbageBody = true;
    DemoFault cut;
    cut.truncateGzip = true;
    DemoFault refused;
    refused.status = 404;
    for (const Case& c :
         {Case{"garbage body", garbage}, Case{"cut gzip", cut}, Case{"not found", refused}}) {
        SCOPED_TRACE(c.name);
        start("TW", "繁中");
        store->setFault(DemoStore::catalogPath("TW", true), c.fault);
        fakes::FakeWindow window;
        try {
            catalogRun(window);
        } catch (const ProgramEnded&) {
            // A cut stream may still decompress to a prefix that does not parse.
        }
        EXPECT_EQ(testing::readBytes(kept("catalog-TW-zh_TW.json.gz")), before);
        store->clearFaults();
    }
}

} // namespace
} // namespace pricewren
