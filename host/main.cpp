#include "host/command.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLocale>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

namespace vorna::host {

std::vector<Command>& commands() {
    static std::vector<Command> all;
    return all;
}

std::optional<int> parseCommandLine(QCommandLineParser& parser, const QString& name, const QStringList& args,
                                    QTextStream& out, QTextStream& err) {
    const QString program = QStringLiteral("vorna-host ") + name;
    if (!parser.parse(QStringList{program} + args)) {
        err << program << ": " << parser.errorText() << "\n";
        return 2;
    }
    const QStringList given = parser.optionNames();
    if (!given.contains(QLatin1String("help")) && !given.contains(QLatin1String("h")) &&
        !given.contains(QLatin1String("help-all")))
        return std::nullopt;
    // Without an application object the parser cannot know the program's
    // name; the command's own name goes in its place. The help never lists
    // Qt's own options: the commands do not take them.
    QString text = parser.helpText();
    const qsizetype options = text.indexOf(QLatin1String(" [options]"));
    const qsizetype firstLineEnd = text.indexOf(QLatin1Char('\n'));
    if (text.startsWith(QLatin1String("Usage: ")) && options > 0 && (firstLineEnd < 0 || options < firstLineEnd))
        text = QStringLiteral("Usage: ") + program + text.mid(options);
    out << text;
    out.flush();
    return 0;
}

namespace {

void printUsage(QTextStream& out) {
    out << "Usage: vorna-host COMMAND [OPTIONS]\n\n"
           "The demo host of the V82559_IZ2087 plug-in library: it opens the embedded\n"
           "demo database, loads the library, hands its session over and runs one\n"
           "command.\n\nCommands:\n";
    std::vector<Command> sorted = commands();
    std::sort(sorted.begin(), sorted.end(), [](const Command& a, const Command& b) { return a.name < b.name; });
    for (const Command& c : sorted)
        out << "  " << c.name.leftJustified(10) << "  " << c.summary << '\n';
    out << "\nRun 'vorna-host COMMAND --help' for the options of a command.\n";
}

} // namespace
} // namespace vorna::host

int main(int argc, char** argv) {
    using namespace vorna::host;
    // Numbers and dates follow the system locale; a machine without one set
    // gets the Brazilian conventions the system was made for.
    if (QLocale::system().name() == QLatin1String("C"))
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // Without a display the windows go to the offscreen platform, so that
    // commands that only print still work on a server.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h") ||
        args.first() == QLatin1String("--help-all") || args.first() == QLatin1String("help")) {
        printUsage(args.isEmpty() ? err : out);
        return args.isEmpty() ? 2 : 0;
    }
    const QString name = args.takeFirst();
    for (const Command& c : commands()) {
        if (c.name == name) {
            out.flush();
            return c.run(args);
        }
    }
    err << "vorna-host: unknown command '" << name << "'\n\n";
    printUsage(err);
    return 2;
}
