#include "app/command_line.h"
#include "support/core/program_version.h"

#include "app/watch_check_command.h"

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
    QCoreApplication::setApplicationVersion(QString::fromUtf8(kProgramVersion.data(), static_cast<qsizetype>(kProgramVersion.size())));
}

} // namespace

CommandLineAnswer readCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    // Qt's options are words after a single dash ("-platform"); read them the same way.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QString::fromUtf8(
        "比较 Origin 商店 23 个区域的游戏价格(折合人民币)。\n"
        "Compares the prices of Origin store games across 23 regions, in Chinese yuan."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption checkWatchList(
        QStringLiteral("check-watchlist"),
        QString::fromUtf8("检查关注列表的价格后退出,不打开窗口 (check the watch list, no window)"));
    const QCommandLineOption json(
        QStringLiteral("json"), QString::fromUtf8("与 --check-watchlist 一起: 每个游戏一行 JSON"));
    parser.addOption(checkWatchList);
    parser.addOption(json);
    for (const char* name : qtOptionsWithValue) {
        addHidden(parser, name, true);
    }
    for (const char* name : qtFlags) {
        addHidden(parser, name, false);
    }

    CommandLineAnswer answer;
    if (!parser.parse(arguments)) {
        answer.exitCode = 2;
        answer.err = utf8(parser.errorText()) + "\n\n" + utf8(parser.helpText());
        return answer;
    }
    if (!parser.positionalArguments().isEmpty()) {
        answer.exitCode = 2;
        answer.err = utf8(QStringLiteral("Unknown argument '%1'.")
                              .arg(parser.positionalArguments().constFirst())) +
                     "\n\n" + utf8(parser.helpText());
        return answer;
    }
    if (parser.isSet(json) && !parser.isSet(checkWatchList)) {
        answer.exitCode = 2;
        answer.err = "--json needs --check-watchlist\n\n" + utf8(parser.helpText());
        return answer;
    }
    // Help wins over version when both are asked for, as most programs do.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        answer.exitCode = 0;
        answer.out = utf8(parser.helpText());
    } else if (parser.isSet(version)) {
        answer.exitCode = 0;
        answer.out = utf8(QCoreApplication::applicationName() + QLatin1Char(' ') +
                          QCoreApplication::applicationVersion()) +
                     "\n";
    } else if (parser.isSet(checkWatchList)) {
        answer.checkWatchList = true;
        answer.json = parser.isSet(json);
    }
    return answer;
}

std::optional<int> handleCommandLine(int argc, char** argv) {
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
            answer.exitCode = runWatchCheckCommand(answer.json);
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
    return answer.exitCode;
}

} // namespace pricewren
