#pragma once

#include "host/demo_session.h"

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <memory>
#include <vector>

namespace vorna::host {

// What every command that uses the library shares: the demo database, the
// handoff rows, the loaded module and its DBSync; LibExit and unloading when
// the session ends.
class PluginSession {
public:
    struct Options {
        QString db;            // database folder; empty: the default one
        QString odbc;          // ODBC source instead of the folder; empty: none
        QString library;       // module path; empty: next to the program
        QStringList params;    // NAME=VALUE handoff rows, in order
        int language = 0;      // 0: no LANGUAGE row
        bool traceSql = false;
        double company = 1;    // the host's own session company
    };

    // Runs the steps up to DBSync, saying each one on `log` when `verbose`:
    // checks the options, loads the module, opens the demo database, writes
    // the handoff rows and calls DBSync. Throws vorna::Exception with a clear
    // message when a step fails; what the earlier steps did is undone (the
    // handoff rows removed, LibExit called and the module unloaded).
    PluginSession(const Options& options, QTextStream& log, bool verbose);
    ~PluginSession();
    PluginSession(const PluginSession&) = delete;
    PluginSession& operator=(const PluginSession&) = delete;

    // An export of the module; throws when it is missing.
    void* symbol(const char* name) const;
    template <class F>
    F* function(const char* name) const {
        return reinterpret_cast<F*>(symbol(name));
    }

    DemoSession& database() { return *database_; }
    const QString& libraryPath() const { return path_; }

    // The options every command that loads the library understands.
    static QStringList optionHelp();
    // Whether `param` is a handoff row as --param gives it: NAME=VALUE with a
    // name that is not blank.
    static bool isHandoffParam(const QString& param);

private:
    class Module;
    struct HandoffRow {
        QString name;
        int order;
    };

    void step(const QString& text);
    void writeHandoffRows(const Options& options);
    void removeHandoffRows();

    QTextStream& log_;
    bool verbose_;
    QString path_;
    // Declared before the module so that the module is released and unloaded
    // while the database it was handed is still open.
    std::unique_ptr<DemoSession> database_;
    std::unique_ptr<Module> module_;
    std::vector<HandoffRow> written_;
};

// Default location of the module: next to the running program.
QString defaultLibraryPath();

} // namespace vorna::host
