// What the program answers on its command line before any window is made.

#include "app/command_line.h"
#include "support/core/program_version.h"
#include "tests/platform/test_app.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pricewren {
namespace {

// Each test starts with the application name and version set, so the version answer can be
// compared with "Pricewren " followed by kProgramVersion.
class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        QCoreApplication::setApplicationName(QStringLiteral("Pricewren"));
        QCoreApplication::setApplicationVersion(QString::fromUtf8(
            kProgramVersion.data(), static_cast<qsizetype>(kProgramVersion.size())));
    }
    test::UsesApp app_;
};

// Builds the list that readCommandLine receives, with a program path first as argv has it, so each
// case lists only its own arguments.
CommandLineAnswer read(std::vector<const char*> arguments) {
    QStringList list{QStringLiteral("/usr/bin/pricewren")};
    for (const char* argument : arguments) {
        list << QString::fromUtf8(argument);
    }
    return readCommandLine(list);
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Each case gives the arguments and the kind of answer they must get. The checks for each kind are
// in the switch below.
TEST_F(CommandLineTest, Answers) {
    enum Kind { Starts, Help, Version, Usage };
    struct Case {
        std::vector<const char*> arguments;
        Kind kind;
    };
    // Order matters where answers meet: "--version --help" gets the help, while a value-less
    // "-platform" or a stray argument after "--version" turns the whole line into the usage.
    const std::vector<Case> cases = {
        {{}, Starts},
        {{"--help"}, Help},
        {{"-h"}, Help},
        {{"--help-all"}, Help},
        {{"--version"}, Version},
        {{"-v"}, Version},
        {{"--version", "--help"}, Help},
        // Qt's own options go through to the GUI runtime.
        {{"-platform", "offscreen"}, Starts},
        {{"-style=Fusion", "-reverse"}, Starts},
        {{"-platform", "offscreen", "--version"}, Version},
        // Anything else is answered with the usage.
        {{"--frobnicate"}, Usage},
        {{"-x"}, Usage},
        {{"some-file.json"}, Usage},
        {{"--version", "extra"}, Usage},
        {{"-platform"}, Usage}, // its value is missing
        // --json belongs to the headless check.
        {{"--json"}, Usage},
        {{"--check-watchlist", "extra"}, Usage},
        // The watch window at start belongs to the window, not to the headless check.
        {{"--show-watchlist"}, Starts},
        {{"--show-watchlist", "-platform", "offscreen"}, Starts},
        {{"--show-watchlist", "--check-watchlist"}, Usage},
        {{"--show-watchlist", "--json"}, Usage},
        // Waiting for a click belongs to the timer's headless check only.
        {{"--wait-for-clicks"}, Usage},
        {{"--show-watchlist", "--wait-for-clicks"}, Usage},
    };
    const std::string version(kProgramVersion);
    for (const Case& c : cases) {
        std::string shown;
        // The arguments are joined with a space after each, such as "-platform offscreen ", and
        // label any failure of this case.
        for (const char* argument : c.arguments) {
            shown += std::string(argument) + ' ';
        }
        SCOPED_TRACE(shown);
        const CommandLineAnswer answer = read(c.arguments);
        switch (c.kind) {
        // Starts means no exit code and nothing printed, so the program goes on to make its
        // window.
        case Starts:
            EXPECT_FALSE(answer.exitCode.has_value());
            EXPECT_EQ(answer.out, "");
            EXPECT_EQ(answer.err, "");
            break;
        // Help means exit 0 with the Chinese usage on standard output and none of Qt's English
        // headings.
        case Help:
            EXPECT_EQ(answer.exitCode, 0);
            EXPECT_TRUE(contains(answer.out, "用法: "));
            EXPECT_FALSE(contains(answer.out, "Usage"));
            EXPECT_FALSE(contains(answer.out, "Options"));
            EXPECT_TRUE(contains(answer.out, "--version"));
            EXPECT_TRUE(contains(answer.out, "--help"));
            // Qt's pass-through options are not the program's to explain.
            EXPECT_FALSE(contains(answer.out, "platform"));
            EXPECT_EQ(answer.err, "");
            break;
        // Version means exactly one line: the name and version set in SetUp.
        case Version:
            EXPECT_EQ(answer.exitCode, 0);
            EXPECT_EQ(answer.out, "Pricewren " + version + "\n");
            EXPECT_EQ(answer.err, "");
            break;
        // Usage means exit 2, nothing on standard output, and the Chinese usage on standard error
        // without Qt's English error text.
        case Usage:
            EXPECT_EQ(answer.exitCode, 2);
            EXPECT_EQ(answer.out, "");
            EXPECT_TRUE(contains(answer.err, "用法: "));
            EXPECT_FALSE(contains(answer.err, "Usage"));
            EXPECT_FALSE(contains(answer.err, "Unknown"));
            break;
        }
    }
}

// Each refusal must begin its standard error with the reason given. A missing option value gets
// only a general text.
TEST_F(CommandLineTest, ARefusalSaysWhyInTheWindowsLanguage) {
    struct Case {
        std::vector<const char*> arguments;
        std::string why;
    };
    const Case cases[] = {
        {{"--bogus"}, "未知选项: bogus\n"},
        {{"some-file.json"}, "多余的参数: some-file.json\n"},
        {{"--json"}, "--json 只能与 --check-watchlist 一起使用\n"},
        {{"--check-watchlist", "--show-watchlist"},
         "--show-watchlist 不能与 --check-watchlist 一起使用\n"},
        {{"-platform"}, "命令行有误"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const CommandLineAnswer answer = read(c.arguments);
        EXPECT_EQ(answer.exitCode, 2);
        // rfind with position 0 can only find why at the very start, so this checks that err
        // begins with it.
        EXPECT_EQ(answer.err.rfind(c.why, 0), 0u) << answer.err;
    }
    // --help-all promises nothing more than --help gives.
    EXPECT_EQ(read({"--help-all"}).out, read({"--help"}).out);
}

// --check-watchlist only sets flags, and --json and --wait-for-clicks are each accepted beside it.
TEST_F(CommandLineTest, TheWatchListCheckIsAskedForWithOrWithoutJson) {
    const CommandLineAnswer table = read({"--check-watchlist"});
    EXPECT_TRUE(table.checkWatchList);
    EXPECT_FALSE(table.json);
    // Only the timer's unit asks the check to wait for clicks.
    EXPECT_FALSE(table.waitForClicks);
    const CommandLineAnswer unit = read({"--check-watchlist", "--wait-for-clicks"});
    EXPECT_TRUE(unit.checkWatchList);
    EXPECT_TRUE(unit.waitForClicks);
    // No exit code means the line was accepted and running the check is left to the caller.
    EXPECT_FALSE(unit.exitCode.has_value());
    const CommandLineAnswer json = read({"--check-watchlist", "--json"});
    EXPECT_TRUE(json.checkWatchList);
    EXPECT_TRUE(json.json);
    // Reading the line runs nothing; the check is the caller's.
    EXPECT_FALSE(json.exitCode.has_value());
    EXPECT_TRUE(contains(read({"--help"}).out, "--check-watchlist"));
    EXPECT_FALSE(read({}).checkWatchList);
}

// --show-watchlist sets showWatchList alone, without the headless check, and the help lists it.
TEST_F(CommandLineTest, TheWatchWindowCanBeAskedForAtStart) {
    EXPECT_TRUE(read({"--show-watchlist"}).showWatchList);
    EXPECT_FALSE(read({"--show-watchlist"}).checkWatchList);
    EXPECT_FALSE(read({}).showWatchList);
    EXPECT_TRUE(contains(read({"--help"}).out, "--show-watchlist"));
}

} // namespace
} // namespace pricewren
