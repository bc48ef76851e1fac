#include "host/plugin_session.h"

#include "host/database/demo_database.h"
#include "platform/app/program_folder.h"
#include "platform/core/exception.h"
#include "platform/db/query.h"
#include "platform/db/role_statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>

namespace vorna::host {

namespace {

using DBSyncFn = void(void*, void*, void*);
using LibExitFn = void();

QString exceptionText(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const Exception& x) {
        return x.message();
    } catch (const std::exception& x) {
        return QString::fromLocal8Bit(x.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

// The loaded module: both ends of the session (DBSync and LibExit) are there
// from the moment it exists; LibExit runs before it is unloaded, whatever
// happened in between.
class PluginSession::Module {
public:
    Module(const QString& path, QTextStream& log, bool verbose) : path_(path), log_(log), verbose_(verbose) {
        if (!QFileInfo::exists(path_))
            throw Exception(
                QStringLiteral("the library module %1 does not exist (build it, or give --library)").arg(path_));
        handle_ = dlopen(QFile::encodeName(path_).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_)
            throw Exception(QStringLiteral("cannot load %1: %2").arg(path_, QString::fromLocal8Bit(dlerror())));
        for (const char* name : {"DBSync", "LibExit"}) {
            if (!dlsym(handle_, name)) {
                dlclose(handle_);
                throw Exception(QStringLiteral("%1 does not export %2").arg(path_, QLatin1String(name)));
            }
        }
    }
    ~Module() {
        try {
            reinterpret_cast<LibExitFn*>(symbol("LibExit"))();
            say(QStringLiteral("LibExit released the library"));
        } catch (...) {
            log_ << "vorna-host: LibExit failed: " << exceptionText(std::current_exception()) << "\n";
            log_.flush();
        }
        dlclose(handle_);
        say(QStringLiteral("unloaded the library"));
    }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    void* symbol(const char* name) const {
        void* f = dlsym(handle_, name);
        if (!f)
            throw Exception(QStringLiteral("%1 does not export %2").arg(path_, QLatin1String(name)));
        return f;
    }

private:
    void say(const QString& text) {
        if (verbose_) {
            log_ << "- " << text << "\n";
            log_.flush();
        }
    }

    QString path_;
    QTextStream& log_;
    bool verbose_;
    void* handle_ = nullptr;
};

// Beside the program first (the build tree), then the private library folder
// of an installed tree, found relative to the program so that the tree works
// wherever it was unpacked. When neither exists, the path beside the program
// is the one the error names.
QString defaultLibraryPath() {
    const QString name = QStringLiteral("V82559_IZ2087.so");
    const QString beside = ProgramFolder() + QLatin1Char('/') + name;
#ifdef VORNA_INSTALLED_MODULE_DIR
    if (!QFileInfo::exists(beside)) {
        const QString installed =
            QDir::cleanPath(QDir(ProgramFolder()).filePath(QStringLiteral(VORNA_INSTALLED_MODULE_DIR "/") + name));
        if (QFileInfo::exists(installed))
            return installed;
    }
#endif
    return beside;
}

QStringList PluginSession::optionHelp() {
    return {QStringLiteral("--db DIR"), QStringLiteral("--odbc SOURCE"), QStringLiteral("--library PATH"),
            QStringLiteral("--param NAME=VALUE"),
            QStringLiteral("--language N"), QStringLiteral("--trace-sql")};
}

bool PluginSession::isHandoffParam(const QString& param) {
    const qsizetype eq = param.indexOf(QLatin1Char('='));
    return eq > 0 && !param.left(eq).trimmed().isEmpty();
}

void PluginSession::step(const QString& text) {
    if (verbose_) {
        log_ << "- " << text << "\n";
        log_.flush();
    }
}

PluginSession::PluginSession(const Options& o, QTextStream& log, bool verbose)
    : log_(log), verbose_(verbose), path_(o.library.isEmpty() ? defaultLibraryPath() : o.library) {
    // Everything that can be checked is checked before the database is
    // touched, so that a mistake leaves nothing behind.
    for (const QString& p : o.params)
        if (!isHandoffParam(p))
            throw Exception(QStringLiteral("--param needs NAME=VALUE with a name, got '%1'").arg(p));
    module_ = std::make_unique<Module>(path_, log_, verbose_);
    step(QStringLiteral("loaded %1").arg(path_));

    database_ = std::make_unique<DemoSession>(o.db, log, o.odbc);
    database_->setCompany(o.company);
    step(database_->odbc().isEmpty()
             ? QStringLiteral("opened the demo database in %1").arg(database_->folder())
             : QStringLiteral("opened the ODBC source %1").arg(database_->serverName()));
    if (o.traceSql)
        database_->traceTo(log);

    // The rows are the library's to delete once DBSync has read them; when
    // the handoff fails the host removes what it wrote, or the next session
    // would adopt them.
    try {
        writeHandoffRows(o);
        function<DBSyncFn>("DBSync")(nullptr, database_->handle(), nullptr);
    } catch (...) {
        removeHandoffRows();
        throw;
    }
    written_.clear();
    step(QStringLiteral("DBSync handed over the session"));
}

PluginSession::~PluginSession() = default;

void PluginSession::writeHandoffRows(const Options& o) {
    auto insert = [this](const QString& name, const QString& value) {
        const int order = static_cast<int>(written_.size()) + 1;
        TQuery q;
        q.setDatabaseName(DemoSession::databaseName());
        q.SQL().Add(QStringLiteral(
            "insert into vorna.vorna_session (name, c_value, n_value) values (:name, :valor, :ordem)"));
        q.ParamByName(QStringLiteral("name")).setAsString(QStringLiteral("*BDE*") + name);
        q.ParamByName(QStringLiteral("valor")).setAsString(value);
        // A password handed over as a row is shown masked in traces.
        q.ParamByName(QStringLiteral("valor")).setSecret(NamesSecret(name));
        q.ParamByName(QStringLiteral("ordem")).setAsFloat(order);
        q.ExecSQL();
        written_.push_back({QStringLiteral("*BDE*") + name, order});
    };
    // The host's connection parameters, then the ones asked for.
    insert(QStringLiteral("SERVER NAME"), database_->serverName());
    insert(QStringLiteral("USER NAME"), demo::demoUserName());
    for (const QString& p : o.params) {
        const qsizetype eq = p.indexOf(QLatin1Char('='));
        insert(p.left(eq), p.mid(eq + 1));
    }
    if (o.language > 0)
        insert(QStringLiteral("LANGUAGE"), QString::number(o.language));
    step(QStringLiteral("wrote %1 handoff rows into vorna.vorna_session").arg(written_.size()));
}

void PluginSession::removeHandoffRows() {
    if (written_.empty())
        return;
    try {
        for (const HandoffRow& row : written_) {
            TQuery q;
            q.setDatabaseName(DemoSession::databaseName());
            q.SQL().Add(QStringLiteral("delete from vorna.vorna_session where name = :name and n_value = :ordem"));
            q.ParamByName(QStringLiteral("name")).setAsString(row.name);
            q.ParamByName(QStringLiteral("ordem")).setAsFloat(row.order);
            q.ExecSQL();
        }
        step(QStringLiteral("removed the %1 handoff rows").arg(written_.size()));
    } catch (...) {
        // The failure being reported matters more; this one is said too.
        QTextStream err(stderr);
        err << "vorna-host: could not remove the handoff rows: " << exceptionText(std::current_exception()) << "\n";
    }
    written_.clear();
}

void* PluginSession::symbol(const char* name) const { return module_->symbol(name); }

} // namespace vorna::host
