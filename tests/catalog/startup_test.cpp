// The start-up of the real main window (offscreen) against the demo store on loopback: the
// region dialog answered each way, the catalog address it leads to, the on-sale pages, the
// listing with its window states, captions and messages.

#include "app/startup.h"
#include "catalog/kept_catalog.h"
#include "platform/platform.h"
#include "support/core/texts.h"
#include "tests/catalog/demo_store_fixture.h"
#include "ui/game_list_model.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/region_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace pricewren {
namespace {

enum class Answer { TraditionalButton, EnglishButton, CloseBox };

// Answers the region dialog as soon as it is open: picks the region, then closes it.
void answerRegionDialog(Answer answer, const std::string& region) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, answer, region] {
        auto* dialog = qobject_cast<RegionDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            return;
        }
        timer->stop();
        timer->deleteLater();
        auto* regions = dialog->findChild<QComboBox*>(QStringLiteral("组合框1"));
        regions->setCurrentIndex(regions->findText(QString::fromStdString(region)));
        if (answer == Answer::CloseBox) {
            dialog->close();
        } else {
            const char* name = answer == Answer::TraditionalButton ? "按钮1" : "按钮2";
            dialog->findChild<QPushButton*>(QString::fromUtf8(name))->click();
        }
    });
    timer->start(10);
}

// Lets the GUI thread run until the condition holds (or a generous bound passes).
bool runUntil(const std::function<bool()>& condition) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > 120000) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

constexpr const char* paintNote = "<paint>";

// Notes each paint of the window.
class PaintNotes : public QObject {
public:
    PaintNotes(QWidget& window, std::function<void()> note) : note_(std::move(note)) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            note_();
        }
        return false;
    }

private:
    std::function<void()> note_;
};

// Notes each change of the window's enabled state.
class EnabledNotes : public QObject {
public:
    EnabledNotes(QWidget& window, std::function<void(bool)> note)
        : window_(window), note_(std::move(note)) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange) {
            note_(window_.isEnabled());
        }
        return false;
    }

private:
    QWidget& window_;
    std::function<void(bool)> note_;
};

// Whether a paint was noted after the (first) caption `from` and before the caption `to` that
// follows it.
bool paintedBetween(const std::vector<std::string>& shown, const std::string& from,
                    const std::string& to) {
    auto at = std::find(shown.begin(), shown.end(), from);
    if (at == shown.end()) {
        return false;
    }
    const auto end = std::find(at, shown.end(), to);
    return end != shown.end() && std::find(at, end, paintNote) != end;
}

class StartupTest : public testing::DemoStoreTest {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "catalog_startup_tests";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) {
            new QApplication(argc, argv);
        }
    }
    void SetUp() override {
        DemoStoreTest::SetUp();
        // The announcement has tests of its own; here only the catalog's messages count.
        overrideEndpoint(Service::Maker, {});
        ui::setMessageHook([this](const ui::MessageRecord& m) {
            std::lock_guard lock(mutex);
            messages.push_back(m);
        });
    }
    void TearDown() override {
        ui::setChoiceHook(nullptr);
        DemoStoreTest::TearDown();
    }
    std::vector<ui::MessageRecord> seenMessages() {
        std::lock_guard lock(mutex);
        return messages;
    }

    std::mutex mutex;
};

struct DialogCase {
    Answer answer;
    const char* region;
    const char* language;
    const char* code;
    bool chinesePath;
};

TEST_F(StartupTest, DialogAnswerChoosesTheCatalogAndTheListIsReady) {
    const DialogCase cases[] = {
        {Answer::TraditionalButton, "美国", "繁中", "US", true},
        {Answer::EnglishButton, "香港", "英文", "HK", false},
        {Answer::CloseBox, "越南", "", "VN", false},
    };
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.region);
        setUpGlobals();
        store->clearRequests();
        {
            std::lock_guard lock(mutex);
            messages.clear();
        }

        MainWindow window;
        ui::setMainWindow(&window);
        std::vector<std::string> captions;
        QObject::connect(&window, &QWidget::windowTitleChanged,
                         [&](const QString& title) { captions.push_back(title.toStdString()); });
        // Captions and paints in the order the window thread saw them.
        std::vector<std::string> seenOnWindow;
        QObject::connect(&window, &QWidget::windowTitleChanged, [&](const QString& title) {
            seenOnWindow.push_back(title.toStdString());
        });
        PaintNotes paints(window, [&] { seenOnWindow.push_back(paintNote); });
        EnabledNotes enabledNotes(window, [&](bool enabled) {
            seenOnWindow.push_back(enabled ? "<enabled>" : "<disabled>");
        });
        QObject::connect(&window.gameListModel(), &QAbstractItemModel::rowsInserted,
                         [&] { seenOnWindow.push_back("<rows>"); });
        std::vector<bool> enabledWhileRowsArrive;
        QObject::connect(&window.gameListModel(), &QAbstractItemModel::rowsInserted,
                         [&] { enabledWhileRowsArrive.push_back(window.isEnabled()); });

        answerRegionDialog(c.answer, c.region);
        installStartup(window, makeStartupHooks(window));
        EXPECT_EQ(globals().dataRegionName, c.region);
        EXPECT_EQ(globals().nameLanguage, c.language);
        EXPECT_EQ(globals().dataRegionCode, c.code);
        EXPECT_TRUE(window.gameList().rowCount() == 0);

        const std::string summaryHead = globals().titleText + "  -  游戏本体:";
        const double waitedBefore = paintWaitTotalMs();
        window.showAndActivate();
        ASSERT_TRUE(runUntil(
            [&] { return window.caption().rfind(summaryHead, 0) == 0 && window.isEnabled(); }));

        // The catalog of the chosen region and language, asked for once.
        const std::string catalogPath = DemoStore::catalogPath(c.code, c.chinesePath);
        EXPECT_EQ(requestsTo(catalogPath).size(), 1u);
        // 65 products on sale: three pages.
        std::vector<std::string> starts;
        for (const auto& page : requestsTo("/xsearch/store/zh_tw/usa/products")) {
            starts.push_back(RecordedRequest::parameter(page.query(), "start"));
        }
        EXPECT_EQ(starts, (std::vector<std::string>{"0", "30", "60"}));

        // Rows arrived only while the window was disabled; row 0 is current.
        ASSERT_FALSE(enabledWhileRowsArrive.empty());
        for (bool enabled : enabledWhileRowsArrive) {
            EXPECT_FALSE(enabled);
        }
        GameList& list = window.gameList();
        const int rows = list.rowCount();
        ASSERT_GT(rows, 0);
        EXPECT_EQ(list.currentRow(), 0);

        // S exactly for the rows whose path is part of an on-sale path, and those first.
        std::string onSale;
        for (const auto& path : store->onSalePaths()) {
            onSale += path + "\r\n";
        }
        int counts[5] = {};
        const char* labels[5] = {"本体", "DLC", "同捆包", "内购", "订阅"};
        bool saleBlock = true;
        for (int row = 0; row < rows; ++row) {
            const std::string label = list.cell(row, column::typeLabel);
            const std::string path = list.cell(row, column::offerPath);
            const bool flagged = contains(label, "S");
            EXPECT_EQ(flagged, !path.empty() && contains(onSale, path)) << row << " " << path;
            if (!flagged) {
                saleBlock = false;
            }
            EXPECT_TRUE(saleBlock || !flagged) << "on-sale row " << row << " after others";
            for (int k = 0; k < 5; ++k) {
                if (label == labels[k] || startsWith(label, std::string(labels[k]) + "(")) {
                    ++counts[k];
                }
            }
        }
        EXPECT_EQ(window.caption(),
                  concatTexts({globals().titleText, "  -  游戏本体:", std::to_string(counts[0]),
                               " DLC:", std::to_string(counts[1]), " 同捆包:",
                               std::to_string(counts[2]), " 内购:", std::to_string(counts[3]),
                               " 订阅:", std::to_string(counts[4]), " 正在打折:65"}));

        // Captions in the order of the start-up.
        const std::vector<std::string> wantInOrder = {
            "当前正在解析折扣数据...请稍候!",
            "当前下载最新的商店数据...请稍候! - 下载速度取决于当前网络环境",
            "当前正在加载数据...请稍候!", "当前解析大量数据...请稍候!"};
        auto at = captions.begin();
        for (const auto& want : wantInOrder) {
            at = std::find(at, captions.end(), want);
            ASSERT_NE(at, captions.end()) << want;
        }
        // Then the running share, then the summary.
        const std::string progress = "当前加载商店可购买项目...请稍候! - ";
        ASSERT_GE(captions.end() - at, 3);
        EXPECT_EQ(at[1].rfind(progress, 0), 0u) << at[1];
        EXPECT_EQ(captions.end()[-2].rfind(progress, 0), 0u) << captions.end()[-2];
        EXPECT_EQ(captions.back(), window.caption());

        // The listing's pauses let the window paint its state: the disabled window before the
        // parse, the rows before the sale order. They end with that paint, not after the
        // 500 ms each (with the activation's 1000 ms, 2000 ms in all).
        EXPECT_TRUE(paintedBetween(seenOnWindow, "当前正在加载数据...请稍候!",
                                   "当前解析大量数据...请稍候!"));
        EXPECT_TRUE(paintedBetween(seenOnWindow, captions.end()[-2], captions.back()));
        EXPECT_LT(paintWaitTotalMs() - waitedBefore, 1000.0);

        // What the window went through from the loading caption on: disabled, the parse, the
        // running share with the rows, the summary, and only then enabled again.
        {
            std::vector<std::string> events;
            auto from = std::find(seenOnWindow.begin(), seenOnWindow.end(),
                                  std::string("当前正在加载数据...请稍候!"));
            ASSERT_NE(from, seenOnWindow.end());
            for (auto at = from; at != seenOnWindow.end(); ++at) {
                std::string e = *at;
                if (e == paintNote) {
                    continue;
                }
                if (e.rfind(progress, 0) == 0) {
                    e = "<share>";
                } else if (e == window.caption()) {
                    e = "<summary>";
                }
                if (events.empty() || events.back() != e) {
                    events.push_back(e);
                }
            }
            // Shares and rows alternate while the rows arrive; fold them into one step.
            std::vector<std::string> folded;
            for (const auto& e : events) {
                const bool listing = e == "<share>" || e == "<rows>";
                if (listing && !folded.empty() && folded.back() == "<listing>") {
                    continue;
                }
                folded.push_back(listing ? "<listing>" : e);
            }
            EXPECT_EQ(folded, (std::vector<std::string>{"当前正在加载数据...请稍候!", "<disabled>",
                                                        "当前解析大量数据...请稍候!", "<listing>",
                                                        "<summary>", "<enabled>"}));
        }

        // The free-games message names listed rows: "display name (item name)".
        ASSERT_TRUE(runUntil([&] { return !seenMessages().empty(); }));
        const auto shown = seenMessages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].title, "本店招待 [限时免费]");
        const std::string head = "当前本店招待游戏为:\r\n";
        const std::string tail =
            "\r\n\r\n可通过括号内ID判断入库区域\r\n\r\n=================================\r\n\r\n"
            "类型说明: \r\n\r\nD: 当账户订阅Origin Access会员时可享受额外10%折扣\r\n\r\nG: "
            "该游戏可以以礼物方式购买\r\n\r\nS: 该游戏当前正在打折";
        ASSERT_EQ(shown[0].text.rfind(head, 0), 0u);
        ASSERT_GE(shown[0].text.size(), head.size() + tail.size());
        EXPECT_EQ(shown[0].text.substr(shown[0].text.size() - tail.size()), tail);
        std::string entries =
            shown[0].text.substr(head.size(), shown[0].text.size() - head.size() - tail.size());
        int entryCount = 0;
        for (std::size_t at = 0; at < entries.size();) {
            ASSERT_EQ(entries.compare(at, 2, "\r\n"), 0);
            const std::size_t end = std::min(entries.find("\r\n", at + 2), entries.size());
            const std::string entry = entries.substr(at + 2, end - at - 2);
            bool matched = false;
            for (int row = 0; row < rows && !matched; ++row) {
                matched = entry == list.cell(row, column::displayName) + " (" +
                                       list.cell(row, column::itemName) + ")";
            }
            EXPECT_TRUE(matched) << entry;
            ++entryCount;
            at = end;
        }
        EXPECT_GT(entryCount, 0);

        // For a look at the listed window: PRICEWREN_CATALOG_SCREENSHOT=<file.png>.
        if (const char* file = std::getenv("PRICEWREN_CATALOG_SCREENSHOT"); file && c.chinesePath) {
            EXPECT_TRUE(window.grab().save(QString::fromLocal8Bit(file), "PNG"));
        }
        ui::setMainWindow(nullptr);
    }
}

TEST_F(StartupTest, AFailedDownloadTellsAndListsTheLocalCatalog) {
    DemoFault fault;
    fault.status = 404;
    store->setFault(DemoStore::catalogPath("TW", false), fault);
    std::ofstream(folder / "origin_data.json", std::ios::binary)
        << R"({"offers":[{"offerId":"LOCAL-1","offerType":"Base Game",)"
           R"("countries":{"isPurchasable":"Y"}}]})";

    MainWindow window;
    ui::setMainWindow(&window);
    answerRegionDialog(Answer::CloseBox, "台湾");
    installStartup(window, makeStartupHooks(window), [&window] { window.showAndActivate(); });
    const std::string summary =
        globals().titleText + "  -  游戏本体:1 DLC:0 同捆包:0 内购:0 订阅:0 正在打折:65";
    ASSERT_TRUE(runUntil([&] { return window.caption() == summary && window.isEnabled(); }));
    const auto shown = seenMessages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "最新商店数据加载失败,将使用本地数据");
    EXPECT_EQ(shown[0].title, "提示");
    ASSERT_EQ(window.gameList().rowCount(), 1);
    EXPECT_EQ(window.gameList().cell(0, column::offerId), "LOCAL-1");
    ui::setMainWindow(nullptr);
}

// The start-up that cannot go on shows its message and ends the program from the window thread
// as the exit button does: the exit routine runs and the process ends, with status 0 after a
// catalog that does not parse and with a failure status when the user quits a start without
// any catalog. Each case runs in a process of its own, which prints what it saw.
TEST_F(StartupTest, NoUsableCatalogEndsTheProgramThroughTheExitRoutine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        const char* localFile; // nullptr: none
        bool ratesFail;
        std::vector<std::string> messages; // "title|text", in order
        int status;
    };
    const Case cases[] = {
        {"no catalog anywhere, the user quits",
         nullptr,
         false,
         {"错误|商店数据加载失败,请重试!\n原因: 商店返回了 HTTP 404 [重试/退出]"},
         noCatalogExitStatus},
        {"a local catalog that does not parse",
         "offers: none",
         false,
         {"提示|最新商店数据加载失败,将使用本地数据", "发生错误|数据解析失败!"},
         0},
        {"a failure on the way to the listing", nullptr, true, {"发生错误|数据解析失败!"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string expected;
        for (const auto& m : c.messages) {
            expected += "message " + m + "\n";
        }
        expected += "exit routine ran, rows=0\n";
        EXPECT_EXIT(
            {
                DemoFault fault;
                fault.status = 404;
                store->setFault(DemoStore::catalogPath("TW", false), fault);
                if (c.localFile) {
                    std::ofstream(folder / "origin_data.json", std::ios::binary) << c.localFile;
                } else if (c.ratesFail) {
                    store->clearFaults();
                }
                platform::setEndProgramHook(nullptr);
                ui::setMessageHook([](const ui::MessageRecord& m) {
                    std::fprintf(stderr, "message %s|%s\n", m.title.c_str(), m.text.c_str());
                });
                // A choice is answered with 退出, as a person who gives up would.
                ui::setChoiceHook([](const ui::MessageRecord& m) {
                    std::string buttons;
                    for (const auto& b : m.buttons) {
                        buttons += (buttons.empty() ? "" : "/") + b;
                    }
                    std::fprintf(stderr, "message %s|%s [%s]\n", m.title.c_str(), m.text.c_str(),
                                 buttons.c_str());
                    const auto quit = std::find(m.buttons.begin(), m.buttons.end(), "退出");
                    return static_cast<int>(quit - m.buttons.begin());
                });
                MainWindow window;
                ui::setMainWindow(&window);
                platform::setExitRoutine([&window] {
                    std::fprintf(stderr, "exit routine ran, rows=%d\n",
                                 window.gameList().rowCount());
                    std::fflush(stderr);
                });
                answerRegionDialog(Answer::CloseBox, "台湾");
                StartupHooks hooks = makeStartupHooks(window);
                if (c.ratesFail) {
                    hooks.loadRates = [] { throw std::runtime_error("out of memory"); };
                }
                installStartup(window, std::move(hooks));
                window.showAndActivate();
                runUntil([] { return false; });
                std::fprintf(stderr, "still running\n");
                std::_Exit(1);
            },
            ::testing::ExitedWithCode(c.status),
            ::testing::AllOf(::testing::HasSubstr(expected),
                             ::testing::Not(::testing::HasSubstr("still running"))));
    }
}

// A first start with the store down and no catalog kept anywhere: a box names the cause and
// offers 重试 and 退出. A retry asks the store again on workers, the window going on meanwhile,
// and lists the catalog once the store is back, the on-sale total included.
TEST_F(StartupTest, AStoreDownAtTheFirstStartIsRetriedFromItsBox) {
    struct Case {
        const char* name;
        bool refused; // nothing listens at the store's address; else every answer is the status
        const char* cause;
    };
    const Case cases[] = {
        {"refused", true, "网络错误,无法连接商店"},
        {"503", false, "商店返回了 HTTP 503"},
    };
    const std::string catalogPath = DemoStore::catalogPath("TW", false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setUpGlobals();
        store->clearFaults();
        store->clearRequests();
        {
            std::lock_guard lock(mutex);
            messages.clear();
        }
        // Nothing kept from an earlier case: this is a first start.
        std::filesystem::remove(folder / keptCatalogName("TW", ""));
        if (c.refused) {
            overrideEndpoint(Service::StoreApi,
                             {"http", "127.0.0.1:" + std::to_string(unusedLoopbackPort())});
        } else {
            DemoFault down;
            down.status = 503;
            store->setGlobalFault(down);
        }

        MainWindow window;
        ui::setMainWindow(&window);
        std::vector<ui::MessageRecord> asked;
        ui::setChoiceHook([&](const ui::MessageRecord& m) {
            asked.push_back(m);
            // The store is back, slow to send the catalog: the retry is seen under way.
            store->clearFaults();
            store->pointEndpointsHere();
            overrideEndpoint(Service::Maker, {});
            DemoFault slow;
            slow.delayMs = 1500;
            store->setFault(catalogPath, slow);
            return 0;
        });
        answerRegionDialog(Answer::CloseBox, "台湾");
        installStartup(window, makeStartupHooks(window), [&window] { window.showAndActivate(); });

        // The retry's download is under way and the window thread is free: it runs this loop,
        // the window is enabled and says what it does.
        ASSERT_TRUE(runUntil([&] {
            return !asked.empty() && !requestsTo(catalogPath).empty() &&
                   window.caption() == std::string(downloadCaption) && window.isEnabled();
        }));
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].title, "错误");
        EXPECT_EQ(asked[0].text, std::string("商店数据加载失败,请重试!\n原因: ") + c.cause);
        EXPECT_EQ(asked[0].buttons, (std::vector<std::string>{"重试", "退出"}));
        EXPECT_EQ(asked[0].icon, ui::Icon::Error);

        const std::string summary = globals().titleText + "  -  游戏本体:";
        ASSERT_TRUE(runUntil(
            [&] { return window.caption().rfind(summary, 0) == 0 && window.isEnabled(); }));
        // The on-sale list, which had failed too, was asked for again.
        EXPECT_TRUE(window.caption().ends_with(" 正在打折:65")) << window.caption();
        EXPECT_GT(window.gameList().rowCount(), 0);
        ui::setChoiceHook(nullptr);
        ui::setMainWindow(nullptr);
    }
}

// Without the on-sale list, the summary does not end in an empty count.
TEST_F(StartupTest, ASummaryWithoutTheOnSaleListSaysItsTotalIsUnknown) {
    DemoFault broken;
    broken.status = 500;
    store->setFault("/xsearch/store/zh_tw/usa/products", broken);
    MainWindow window;
    ui::setMainWindow(&window);
    answerRegionDialog(Answer::CloseBox, "台湾");
    installStartup(window, makeStartupHooks(window), [&window] { window.showAndActivate(); });
    const std::string summary = globals().titleText + "  -  游戏本体:";
    ASSERT_TRUE(
        runUntil([&] { return window.caption().rfind(summary, 0) == 0 && window.isEnabled(); }));
    EXPECT_TRUE(window.caption().ends_with(" 正在打折:未知")) << window.caption();
    ui::setMainWindow(nullptr);
}

// A start without the store lists the region's kept catalog and says when it was downloaded.
TEST_F(StartupTest, AKeptCatalogIsListedWithTheTimeOfItsDownload) {
    // The first start downloads and keeps the catalog; the test sets its time.
    {
        CatalogSource source;
        source.regionCode = "TW";
        source.nameLanguage = "";
        source.store = endpoint(Service::StoreApi);
        source.dataFolder = folder.string();
        CatalogFetch fetched = fetchCatalog(source);
        ASSERT_EQ(fetched.origin, CatalogOrigin::Download);
        ASSERT_TRUE(keepDownload(source, fetched));
    }
    const std::filesystem::path keptFile = folder / keptCatalogName("TW", "");
    const auto writtenAt = std::filesystem::file_time_type::clock::now() - std::chrono::hours(50);
    std::filesystem::last_write_time(keptFile, writtenAt);
    const auto keptAt = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
        std::chrono::file_clock::to_sys(writtenAt));

    DemoFault down;
    down.status = 503;
    store->setFault(DemoStore::catalogPath("TW", false), down);
    MainWindow window;
    ui::setMainWindow(&window);
    answerRegionDialog(Answer::CloseBox, "台湾");
    installStartup(window, makeStartupHooks(window), [&window] { window.showAndActivate(); });
    const std::string summary = globals().titleText + "  -  游戏本体:";
    ASSERT_TRUE(
        runUntil([&] { return window.caption().rfind(summary, 0) == 0 && window.isEnabled(); }));
    const auto shown = seenMessages();
    ASSERT_GE(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "提示");
    EXPECT_EQ(shown[0].text,
              "最新商店数据加载失败,将使用 " + localMinuteText(keptAt) + " 下载的本地数据");
    // The time is the local clock's, to the minute.
    EXPECT_THAT(localMinuteText(keptAt),
                ::testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}"));
    ui::setMainWindow(nullptr);
}

} // namespace
} // namespace pricewren
