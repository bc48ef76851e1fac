#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class QCommandLineParser;
class QTextStream;

namespace vorna::host {

// One top-level command of vorna-host ("sql", "soap", "mirror", ...). Each
// command family lives in its own cmd_*.cpp file and registers itself.
struct Command {
    QString name;
    QString summary;  // one line for `vorna-host --help`
    // Receives the arguments after the command name; returns the exit code.
    // It prints its own --help.
    std::function<int(const QStringList& args)> run;
};

std::vector<Command>& commands();

// Parses the arguments of the command `name` (without the command name) with
// `parser`, which has its help option. --help, -h and --help-all print the
// command's help, headed "Usage: vorna-host NAME", to `out` and end the
// command with 0; a wrong option is reported on `err` and ends it with 2.
// No value: the command goes on.
std::optional<int> parseCommandLine(QCommandLineParser& parser, const QString& name, const QStringList& args,
                                    QTextStream& out, QTextStream& err);

struct CommandRegistrar {
    explicit CommandRegistrar(Command c) { commands().push_back(std::move(c)); }
};

} // namespace vorna::host

#define VORNA_HOST_COMMAND_CAT2(a, b) a##b
#define VORNA_HOST_COMMAND_CAT(a, b) VORNA_HOST_COMMAND_CAT2(a, b)
// VORNA_HOST_COMMAND("name", "summary", function)
#define VORNA_HOST_COMMAND(name, summary, fn)                                              \
    static const ::vorna::host::CommandRegistrar VORNA_HOST_COMMAND_CAT(vornaCmd_, __LINE__)( \
        ::vorna::host::Command{QStringLiteral(name), QStringLiteral(summary), fn})
