#include "host/plugin_session.h"

#include "host/database/demo_database.h"
#include "platform/app/program_folder.h"
#include "platform/core/exception.h"
#include "platform/db/query.h"

#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>

namespace vorna::host {

namespace {

using DBSyncFn = void(void*, void*, void*);
using LibExitFn = void();

void insertHandoffRow(const QString& name, const QString& value, int order) {
    TQuery q;
    q.setDatabaseName(DemoSession::databaseName());
    q.SQL().Add(QStringLiteral("insert into vorna.vorna_session (name, c_value, n_value) values (:name, :valor, :ordem)"));
    q.ParamByName(QStringLiteral("name")).setAsString(QStringLiteral("*BDE*") + name);
    q.ParamByName(QStringLiteral("valor")).setAsString(value);
    q.ParamByName(QStringLiteral("ordem")).setAsFloat(order);
    q.ExecSQL();
}

} // namespace

QString defaultLibraryPath() { return ProgramFolder() + QStringLiteral("/V82559_IZ2087.so"); }

QStringList PluginSession::optionHelp() {
    return {QStringLiteral("--db DIR"), QStringLiteral("--library PATH"), QStringLiteral("--param NAME=VALUE"),
            QStringLiteral("--language N"), QStringLiteral("--trace-sql")};
}

void PluginSession::step(const QString& text) {
    if (verbose_) {
        log_ << "- " << text << "\n";
        log_.flush();
    }
}

PluginSession::PluginSession(const Options& o, QTextStream& log, bool verbose)
    : log_(log), verbose_(verbose), path_(o.library.isEmpty() ? defaultLibraryPath() : o.library) {
    database_ = std::make_unique<DemoSession>(o.db, log);
    database_->setCompany(o.company);
    step(QStringLiteral("opened the demo database in %1").arg(database_->folder()));
    if (o.traceSql)
        database_->traceTo(log);

    // The host writes its connection parameters, then the ones asked for.
    int order = 0;
    insertHandoffRow(QStringLiteral("SERVER NAME"), database_->folder(), ++order);
    insertHandoffRow(QStringLiteral("USER NAME"), demo::demoUserName(), ++order);
    for (const QString& p : o.params) {
        const int eq = static_cast<int>(p.indexOf(QLatin1Char('=')));
        if (eq < 0)
            throw Exception(QStringLiteral("--param needs NAME=VALUE, got '%1'").arg(p));
        insertHandoffRow(p.left(eq), p.mid(eq + 1), ++order);
    }
    if (o.language > 0)
        insertHandoffRow(QStringLiteral("LANGUAGE"), QString::number(o.language), ++order);
    step(QStringLiteral("wrote %1 handoff rows into vorna.vorna_session").arg(order));

    if (!QFileInfo::exists(path_))
        throw Exception(QStringLiteral("the library module %1 does not exist (build it, or give --library)").arg(path_));
    module_ = dlopen(QFile::encodeName(path_).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module_)
        throw Exception(QStringLiteral("cannot load %1: %2").arg(path_, QString::fromLocal8Bit(dlerror())));
    step(QStringLiteral("loaded %1").arg(path_));

    try {
        (void)symbol("LibExit");
        function<DBSyncFn>("DBSync")(nullptr, database_->handle(), nullptr);
    } catch (...) {
        dlclose(module_);
        module_ = nullptr;
        throw;
    }
    step(QStringLiteral("DBSync handed over the session"));
}

PluginSession::~PluginSession() {
    if (!module_)
        return;
    try {
        function<LibExitFn>("LibExit")();
        step(QStringLiteral("LibExit released the library"));
    } catch (const std::exception& e) {
        log_ << "vorna-host: LibExit failed: " << e.what() << "\n";
    }
    dlclose(module_);
    step(QStringLiteral("unloaded the library"));
}

void* PluginSession::symbol(const char* name) const {
    void* f = dlsym(module_, name);
    if (!f)
        throw Exception(QStringLiteral("%1 does not export %2").arg(path_, QLatin1String(name)));
    return f;
}

} // namespace vorna::host
