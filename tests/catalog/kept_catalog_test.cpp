// Kept catalogs per region against the demo store on loopback: a download is kept, a start
// without the store lists it, a damaged one falls through to the local file and then to the
// failure of a start with no catalog at all.

#include "catalog/catalog_listing.h"
#include "catalog/catalog_run.h"
#include "catalog/kept_catalog.h"
#include "support/module/gzip_codec.h"
#include "tests/catalog/demo_store_fixture.h"
#include "tests/fakes/temp_folder.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

namespace pricewren {
namespace {

namespace fs = std::filesystem;
using testing::DemoStoreTest;

// A single purchasable base game with the id LOCAL-1. The tests write it as origin_data.json or as
// a link's target, and a listing of exactly one row with this id shows that the local file was
// used.
constexpr const char* localCatalog = R"({"offers":[{"offerId":"LOCAL-1","offerType":"Base Game",)"
                                     R"("countries":{"isPurchasable":"Y"}}]})";

// A start's catalog: where it came from and the rows it listed.
struct Start {
    // Stays None when no catalog was found at all; runCatalog then returns before listing, so
    // parsed stays false and rows stays empty.
    CatalogOrigin origin = CatalogOrigin::None;
    bool parsed = false;
    std::vector<GameRow> rows;
};

class KeptCatalogTest : public DemoStoreTest {
protected:
    // The source is reset first so that no field from an earlier case carries over. The store is
    // the demo store's address and the data folder is the temp folder that holds kept catalogs and
    // origin_data.json.
    void start(const char* region, const char* language) {
        source = CatalogSource();
        source.regionCode = region;
        source.nameLanguage = language;
        source.store = endpoint(Service::StoreApi);
        source.dataFolder = folder.string();
    }

    // What the start-up does with the catalog: fetch it, list it, keep a download.
    Start runCatalog() {
        Start out;
        // The steps run in order: fetch, stop on None, list, then keep. A download is kept only
        // when its listing is complete, so a body that fails to list never replaces the file
        // already kept.
        CatalogFetch fetched = fetchCatalog(source);
        out.origin = fetched.origin;
        if (fetched.origin == CatalogOrigin::None) {
            return out;
        }
        ListingSink sink;
        // The sink may be called once per batch, so each batch is appended rather than assigned.
        sink.rows = [&out](std::vector<GameRow> rows) {
            out.rows.insert(out.rows.end(), rows.begin(), rows.end());
        };
        const CatalogListing listing =
            listCatalog(std::move(fetched.text), OnSalePaths(), {}, {}, sink);
        out.parsed = listing.parsed;
        if (listing.complete) {
            keepDownload(source, fetched);
        }
        return out;
    }

    CatalogSource source;

    // Refuses with 503 the TW catalog in both languages and the HK Chinese one, so a TW start
    // cannot download and has to fall back. The HK English address is still served.
    void refuseCatalogs() {
        DemoFault refused;
        refused.status = 503;
        store->setFault(DemoStore::catalogPath("TW", true), refused);
        store->setFault(DemoStore::catalogPath("TW", false), refused);
        store->setFault(DemoStore::catalogPath("HK", true), refused);
    }

    // Kept catalogs sit directly in the data folder, under the name keptCatalogName gives.
    fs::path kept(const char* name) const { return folder / name; }
};

TEST(KeptCatalogName, RegionAndLocaleOfTheCatalogAddress) {
    struct Case {
        const char* region;
        const char* language;
        const char* name;
    };
    // An empty language gives the region's default locale, as US gives en_US. The expected name is
    // empty when the region is empty or holds '/' or "..".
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

// The time a kept catalog was written, and how the user reads it: the local clock, to the
// minute, digits whatever the locale.
TEST_F(KeptCatalogTest, AKeptCatalogHasTheTimeItWasWritten) {
    // Before any download no kept file exists, so no time is returned.
    EXPECT_FALSE(keptCatalogTime(folder.string(), "TW", "繁中"));
    start("TW", "繁中");
    ASSERT_EQ(runCatalog().origin, CatalogOrigin::Download);
    const fs::path file = kept("catalog-TW-zh_TW.json.gz");
    // The write time is set 30 hours back so the check compares against a time the test chose.
    // Both sides are floored to seconds because the file clock can be finer than that.
    const auto written = fs::file_time_type::clock::now() - std::chrono::hours(30);
    fs::last_write_time(file, written);
    const auto keptAt = keptCatalogTime(folder.string(), "TW", "繁中");
    ASSERT_TRUE(keptAt);
    EXPECT_EQ(std::chrono::floor<std::chrono::seconds>(*keptAt),
              std::chrono::floor<std::chrono::seconds>(std::chrono::file_clock::to_sys(written)));
    // Only the zh_TW file was written, so the English name has no file and no time.
    EXPECT_FALSE(keptCatalogTime(folder.string(), "TW", "英文")); // another language's file

    // hadZone tells an unset TZ from an empty one, so the variable can be restored exactly as it
    // was.
    const std::string savedZone = std::getenv("TZ") ? std::getenv("TZ") : "";
    const bool hadZone = std::getenv("TZ") != nullptr;
    // 2020-08-05 13:07:59 UTC
    const auto moment = std::chrono::system_clock::time_point(std::chrono::seconds(1596632879));
    struct Case {
        const char* zone;
        const char* text;
    };
    // These are POSIX zone strings, where the sign is west-positive: CST-8 is 8 hours ahead, so
    // 13:07:59 becomes 21:07. NZST-12 crosses into the next day as 01:07. The seconds are cut, not
    // rounded, so :59 does not carry into the next minute.
    const Case cases[] = {{"UTC0", "2020-08-05 13:07"},
                          {"CST-8", "2020-08-05 21:07"},
                          {"EST5", "2020-08-05 08:07"},
                          {"NZST-12", "2020-08-06 01:07"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        setenv("TZ", c.zone, 1);
        // tzset makes the local-time functions pick up the TZ just set.
        tzset();
        EXPECT_EQ(localMinuteText(moment), c.text);
    }
    if (hadZone) {
        setenv("TZ", savedZone.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST_F(KeptCatalogTest, ASuccessfulDownloadIsKeptPerRegionAndLanguage) {
    struct Case {
        const char* region;
        const char* language;
        const char* file;
        // chinese selects which of the demo store's two catalog bodies the kept file must match.
        bool chinese;
    };
    const Case cases[] = {
        {"TW", "繁中", "catalog-TW-zh_TW.json.gz", true},
        {"HK", "英文", "catalog-HK-en_HK.json.gz", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        start(c.region, c.language);
        const Start run = runCatalog();
        EXPECT_EQ(run.origin, CatalogOrigin::Download);
        ASSERT_GT(run.rows.size(), 0u);
        ASSERT_TRUE(fs::exists(kept(c.file)));
        const std::string bytes = testing::readBytes(kept(c.file));
        // The kept file holds the gzip of exactly the JSON the store sent.
        EXPECT_EQ(GzipCodec().decompress(bytes), store->catalog(c.chinese).json);
    }
    // Nothing else was written beside them.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        // Only names starting with "catalog-" are counted, so other files in the temp folder do
        // not matter. Two means one file per case.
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
        // create_symlink fails when the name already exists, so the previous case's file is
        // removed first.
        fs::remove(name);
        testing::writeBytes(c.target, localCatalog);
        // A relative link target is resolved against the link's own folder, so
        // "elsewhere/notes.txt" points into the data folder.
        fs::create_symlink(c.pointsTo, name);

        start("TW", "繁中");
        ASSERT_GT(runCatalog().rows.size(), 0u);

        EXPECT_FALSE(fs::is_symlink(name));
        EXPECT_EQ(GzipCodec().decompress(testing::readBytes(name)), store->catalog(true).json);
        EXPECT_EQ(testing::readBytes(c.target), localCatalog);
    }
}

TEST_F(KeptCatalogTest, TheNextStartWithoutTheStoreListsTheKeptCatalog) {
    start("TW", "繁中");
    const std::vector<GameRow> firstRows = runCatalog().rows;
    // More than one row, so these rows cannot be confused with the single row of localCatalog.
    ASSERT_GT(firstRows.size(), 1u);

    // The kept catalog must win both with and without a local origin_data.json present.
    for (const bool localFile : {false, true}) {
        SCOPED_TRACE(localFile ? "with origin_data.json" : "without origin_data.json");
        if (localFile) {
            testing::writeBytes(folder / "origin_data.json", localCatalog);
        }
        start("TW", "繁中");
        // Refusing after start() means the fetch finds no download and has to read what was kept.
        refuseCatalogs();
        const Start run = runCatalog();
        // Told as a fallback: the latest data could not be loaded.
        EXPECT_EQ(run.origin, CatalogOrigin::Kept);
        EXPECT_TRUE(isFallback(run.origin));
        EXPECT_EQ(run.rows, firstRows);
    }
}

TEST_F(KeptCatalogTest, ADamagedOrForeignKeptCatalogCountsAsMissing) {
    start("TW", "繁中");
    // goodGzip is a valid catalog. It fails only in the last two cases, which put it under another
    // language's or another region's name.
    const std::string goodGzip = GzipCodec().compress(store->catalog(true).json);
    struct Case {
        const char* name;
        const char* file;
        std::string bytes;
    };
    const Case cases[] = {
        {"garbage", "catalog-TW-zh_TW.json.gz", std::string(4096, '\x5a')},
        {"cut short", "catalog-TW-zh_TW.json.gz", goodGzip.substr(0, goodGzip.size() / 2)},
        {"no JSON inside", "catalog-TW-zh_TW.json.gz", GzipCodec().compress("offers: none")},
        {"empty", "catalog-TW-zh_TW.json.gz", ""},
        {"another language's", "catalog-TW-en_TW.json.gz", goodGzip},
        {"another region's", "catalog-HK-zh_TW.json.gz", goodGzip},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool localFile : {true, false}) {
            SCOPED_TRACE(localFile ? "with origin_data.json" : "without origin_data.json");
            // Kept and local files from the previous pass are cleared, so each pass sees only the
            // files it writes itself.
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
            const Start run = runCatalog();
            // The damaged kept file is skipped. The one-row local file is listed if present;
            // otherwise nothing is listed and the origin is None.
            if (localFile) {
                EXPECT_EQ(run.origin, CatalogOrigin::LocalFile);
                ASSERT_EQ(run.rows.size(), 1u);
                EXPECT_EQ(run.rows[0][column::offerId], "LOCAL-1");
            } else {
                EXPECT_EQ(run.origin, CatalogOrigin::None);
                EXPECT_TRUE(run.rows.empty());
            }
            // The damaged file is left as it was: the next download replaces it.
            EXPECT_EQ(testing::readBytes(kept(c.file)), c.bytes);
        }
    }
}

TEST_F(KeptCatalogTest, AFailedDownloadLeavesTheKeptCatalogAsItWas) {
    start("TW", "繁中");
    // This first run downloads and keeps the catalog that every later case must leave untouched.
    runCatalog();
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
        // The fault is set on the Chinese TW address, the one start("TW", "繁中") downloads from.
        store->setFault(DemoStore::catalogPath("TW", true), c.fault);
        // A cut stream may still decompress to a prefix that does not parse.
        EXPECT_NE(runCatalog().origin, CatalogOrigin::Download);
        // Byte-for-byte equality shows that a failed download did not even partly overwrite the
        // kept file.
        EXPECT_EQ(testing::readBytes(kept("catalog-TW-zh_TW.json.gz")), before);
        // Clearing the faults leaves the next case with only its own fault.
        store->clearFaults();
    }
}

} // namespace
} // namespace pricewren
