#include "host/demo_session.h"

#include "host/database/demo_catalogue.h"
#include "host/database/demo_database.h"
#include "host/database/role_password.h"
#include "platform/core/exception.h"
#include "platform/core/settings.h"
#include "platform/db/database_error.h"
#include "platform/db/query.h"
#include "platform/db/session.h"

#include <QDir>

namespace vorna::host {

QString rolePasswordSetting(QTextStream& log) {
    const QString name = QStringLiteral("ROLE PASSWORD");
    QString pw = Setting(name);
    if (!pw.isEmpty())
        return pw;
    pw = demo::newRolePassword();
    StoreSetting(name, pw);
    log << "Generated a database role password and stored it in " << SettingsFile() << "\n";
    return pw;
}

bool createDemo(const QString& folder, bool overwrite, QTextStream& log, QTextStream& err,
                int catalogueProducts) {
    if (demo::demoDatabaseExists(folder) && !overwrite) {
        err << "vorna-host: a demo database already exists in " << QDir(folder).absolutePath()
            << "; use --force to replace it\n";
        return false;
    }
    demo::createDemoDatabase(folder, rolePasswordSetting(log), overwrite, catalogueProducts);
    log << "Created the demo database in " << QDir(folder).absolutePath() << "\n";
    if (catalogueProducts > 0) {
        const QStringList tables = demo::catalogueTableNumbers();
        log << "with " << catalogueProducts << " catalogue products in the price tables "
            << tables.first() << " to " << tables.last() << " of company "
            << demo::CatalogueLayout::kCompany << "\n";
    }
    return true;
}

DemoSession::DemoSession(const QString& folder, QTextStream& log)
    : folder_(folder.isEmpty() ? demo::defaultDemoFolder() : folder) {
    if (!demo::demoDatabaseExists(folder_)) {
        QTextStream err(stderr);
        createDemo(folder_, false, log, err);
    }
    TSession& session = TSession::Default();
    hookId_ = demo::installServerRoutinesHook(session);
    // Exactly the demo's schema files are attached, and every one must be
    // there.
    TStrings params{QStringLiteral("SERVER NAME=") + folder_,
                    QStringLiteral("USER NAME=") + demo::demoUserName(),
                    QStringLiteral("SCHEMAS=") + demo::demoSchemas().join(QLatin1Char(','))};
    try {
        handle_ = session.openConnection(QStringLiteral("SQLITE"), params);
    } catch (...) {
        session.removeConnectionHook(hookId_);
        throw;
    }
    database_ = std::make_unique<TDatabase>();
    database_->setDatabaseName(databaseName());
    database_->setHandle(handle_);
}

DemoSession::~DemoSession() {
    TSession& session = TSession::Default();
    session.setTraceCallback(nullptr);
    database_.reset();
    session.closeConnection(handle_);
    session.removeConnectionHook(hookId_);
}

void DemoSession::traceTo(QTextStream& out) {
    TSession::Default().setTraceCallback([&out](const TTraceEvent& e) {
        out << "SQL> " << QString(e.sql).replace(QLatin1Char('\n'), QLatin1String("\n     ")) << "\n";
        for (const TBoundParam& p : e.params)
            out << "     :" << p.name << " = "
                << (p.value.isNull() ? QStringLiteral("null") : p.value.toString()) << "\n";
        out.flush();
    });
}

void DemoSession::setCompany(double company) {
    TQuery q;
    q.setDatabaseName(databaseName());
    q.SQL().Add(QStringLiteral("BEGIN VORNA.PKG_VORNA.SET_EMPRESA(:empresa); END;"));
    q.ParamByName(QStringLiteral("empresa")).setAsFloat(company);
    q.ExecSQL();
}

int guarded(QTextStream& err, const std::function<int()>& body) {
    try {
        return body();
    } catch (const Exception& e) {
        err << "vorna-host: " << e.message() << "\n";
    } catch (const std::exception& e) {
        err << "vorna-host: " << e.what() << "\n";
    }
    err.flush();
    return 1;
}

} // namespace vorna::host
