#include "app/command_line.h"

#include "app/watch_check_command.h"
#include "prices/landed_cost.h"
#include "settings/settings_file.h"
#include "support/core/program_version.h"
#include "watch/session_bus_probe.h"
#include "watch/window_requests.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

namespace pricewren {

namespace {

// Options that QGuiApplication and QApplication take out of argv themselves. They are accepted
// here so that "pricewren -platform offscreen" still starts, and kept out of the help text.
constexpr const char* qtOptionsWithValue[] = {
    "platform",        "platformpluginpath", "platformtheme", "plugin",
    "qwindowgeometry", "qwindowicon",        "qwindowtitle",  "session",
    "display",         "geometry",           "name",          "visual",
    "style",           "stylesheet",         "qmljsdebugger",
};
constexpr const char* qtFlags[] = {"reverse", "widgetcount", "testability", "nograb", "dograb"};

void addHidden(QCommandLineParser& parser, const char* name, bool takesValue) {
    QCommandLineOption option(QString::fromLatin1(name));
    if (takesValue) {
        option.setValueName(QStringLiteral("value"));
    }
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
}

std::string utf8(const QString& text) {
    return text.toStdString();
}

void setUpNames() {
    QCoreApplication::setApplicationName(QStringLiteral("Pricewren"));
    QCoreApplication::setApplicationVersion(
        QString::fromUtf8(kProgramVersion.data(), static_cast<qsizetype>(kProgramVersion.size())));
}

// What the amounts are converted to: the home currency kept in Tarn.ini ("人民币" for the yuan,
// and when there is no such file or no usable choice in it).
std::string homeMoneyName() {
    const UserChoices choices = readSettings(settingsPath()).choices;
    return currencyName(
        readCostSettings(choices.homeCurrency, choices.cardFeePercent, choices.excludedRegions)
            .settings.homeCurrency);
}

// The program's own usage text, in the language of its window; Qt's generated one is English.
std::string usageText(const std::string& money = "人民币") {
    return "用法: pricewren [选项]\n"
           "比较 Origin 商店 23 个区域的游戏价格(折合" +
           money +
           ")。\n"
           "\n"
           "选项:\n"
           "  -h, --help, --help-all  显示本帮助后退出\n"
           "  -v, --version           显示程序版本后退出\n"
           "  --check-watchlist       检查关注列表的价格后退出,不打开窗口\n"
           "  --json                  与 --check-watchlist 一起: 每个游戏输出一行 JSON\n"
           "  --wait-for-clicks       与 --check-watchlist 一起: 输出结果后等待点击通知\n"
           "                          (供定时器的 systemd 单元使用)\n"
           "  --show-watchlist        启动后打开关注列表窗口(程序已在运行时打开它的关注列表)\n"
           "\n"
           "Qt 程序通用的选项同样可用。\n";
}

// Why the line was refused, in the same language: the names come from the line itself.
std::string refusal(const QCommandLineParser& parser) {
    if (!parser.unknownOptionNames().isEmpty()) {
        return "未知选项: " + utf8(parser.unknownOptionNames().constFirst());
    }
    return "命令行有误: 选项缺少值或多给了值";
}

// Whether a window of the program already runs and has been asked to show its watch list.
bool runningWindowShowsWatchList() {
    constexpr std::chrono::milliseconds probeTimeout{2000};
    constexpr std::chrono::milliseconds answerTimeout{5000};
    return sessionBusAnswers(probeTimeout) &&
           requestWatchWindow(answerTimeout, false) == WindowRequestAnswer::Answered;
}

} // namespace

CommandLineAnswer readCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    // Qt's options are words after a single dash ("-platform"); read them the same way.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help"),
                                              QStringLiteral("?"), QStringLiteral("help-all")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption checkWatchList(QStringLiteral("check-watchlist"));
    const QCommandLineOption json(QStringLiteral("json"));
    const QCommandLineOption waitForClicks(QStringLiteral("wait-for-clicks"));
    const QCommandLineOption showWatchList(QString::fromLatin1(kShowWatchListAction));
    for (const QCommandLineOption& option :
         {help, version, checkWatchList, json, waitForClicks, showWatchList}) {
        parser.addOption(option);
    }
    for (const char* name : qtOptionsWithValue) {
        addHidden(parser, name, true);
    }
    for (const char* name : qtFlags) {
        addHidden(parser, name, false);
    }

    CommandLineAnswer answer;
    const auto refuse = [&answer](const std::string& why) {
        answer.exitCode = 2;
        answer.err = why + "\n\n" + usageText();
    };
    if (!parser.parse(arguments)) {
        refuse(refusal(parser));
        return answer;
    }
    if (!parser.positionalArguments().isEmpty()) {
        refuse("多余的参数: " + utf8(parser.positionalArguments().constFirst()));
        return answer;
    }
    if (parser.isSet(json) && !parser.isSet(checkWatchList)) {
        refuse("--json 只能与 --check-watchlist 一起使用");
        return answer;
    }
    if (parser.isSet(waitForClicks) && !parser.isSet(checkWatchList)) {
        refuse("--wait-for-clicks 只能与 --check-watchlist 一起使用");
        return answer;
    }
    if (parser.isSet(showWatchList) && parser.isSet(checkWatchList)) {
        refuse("--show-watchlist 不能与 --check-watchlist 一起使用");
        return answer;
    }
    // Help wins over version when both are asked for, as most programs do.
    if (parser.isSet(help)) {
        answer.exitCode = 0;
        answer.out = usageText(homeMoneyName());
    } else if (parser.isSet(version)) {
        answer.exitCode = 0;
        answer.out = utf8(QCoreApplication::applicationName() + QLatin1Char(' ') +
                          QCoreApplication::applicationVersion()) +
                     "\n";
    } else if (parser.isSet(checkWatchList)) {
        answer.checkWatchList = true;
        answer.json = parser.isSet(json);
        answer.waitForClicks = parser.isSet(waitForClicks);
    } else {
        answer.showWatchList = parser.isSet(showWatchList);
    }
    return answer;
}

std::optional<int> handleCommandLine(int argc, char** argv, bool* showWatchList) {
    CommandLineAnswer answer;
    {
        // A core application only: it needs no display, and it is gone before the GUI
        // application is made.
        int count = argc;
        QCoreApplication core(count, argv);
        setUpNames();
        answer = readCommandLine(QCoreApplication::arguments());
        if (answer.checkWatchList) {
            // The headless check runs on this core application: no display is needed.
            answer.exitCode = runWatchCheckCommand(answer.json, answer.waitForClicks);
        } else if (answer.showWatchList && runningWindowShowsWatchList()) {
            answer.exitCode = 0; // the window that runs shows it; no second window
        }
    }
    if (!answer.out.empty()) {
        std::fwrite(answer.out.data(), 1, answer.out.size(), stdout);
        std::fflush(stdout);
    }
    if (!answer.err.empty()) {
        std::fwrite(answer.err.data(), 1, answer.err.size(), stderr);
        std::fflush(stderr);
    }
    if (showWatchList != nullptr) {
        *showWatchList = answer.showWatchList;
    }
    return answer.exitCode;
}

} // namespace pricewren
