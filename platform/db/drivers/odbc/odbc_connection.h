#pragma once

#include "platform/core/platform_export.h"
#include "platform/core/tstrings.h"
#include "platform/db/connection.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vorna {

class TRowBuffer;
struct TDialectCatalogue;
struct TOdbcPrepared;
class OdbcStatementCache;

// A connection through an ODBC driver manager (unixODBC): the road to the
// host's Oracle server through its ODBC driver.
//
// Statements go to an Oracle server as the application wrote them, named
// parameters turned into ODBC markers. When the driver reports an SQLite
// back end (SQLGetInfo SQL_DBMS_NAME), the statements are adapted with the
// embedded driver's Oracle dialect adapter, fed with the routines and
// session-private tables that back end publishes through
// vorna_dialect_catalogue(); blocks and SET ROLE then run as one unit inside a
// savepoint, as the embedded driver runs them.
//
// Texts travel as UTF-8 through the narrow entry points, so the driver's
// client character set must be UTF-8 (an Oracle client's NLS_LANG ending in
// .AL32UTF8).
class VORNA_PLATFORM_API TOdbcConnection : public TConnection {
public:
    // SERVER NAME is a data source name, or a whole connection string when
    // it holds a '=' ("DRIVER=...;Database=..."); USER NAME and PASSWORD go
    // to the driver as UID and PWD and never into a message or a trace.
    // STATEMENT CACHE limits how many statement texts are kept adapted and
    // prepared (128 unless it says).
    static std::unique_ptr<TOdbcConnection> open(TSession& session, const TStrings& params);
    // Uses an ODBC connection handle (SQLHDBC) someone else connected; it is
    // never disconnected or freed here.
    static std::unique_ptr<TOdbcConnection> wrap(TSession& session, void* nativeHdbc,
                                                 const QString& userName);
    ~TOdbcConnection() override;

    QString driverName() const override { return QStringLiteral("ODBC"); }
    std::unique_ptr<TCursor> execute(const QString& sql,
                                     const QVector<TBoundParam>& params) override;

    // The SQLHDBC.
    void* native() const { return dbc_; }
    const QString& userName() const { return user_; }
    // The back end as the driver names it ("SQLite", "Oracle").
    const QString& dbmsName() const { return dbms_; }
    bool sqliteBackEnd() const { return sqlite_; }

    int statementCacheLimit() const;
    void setStatementCacheLimit(int limit);

    // Reads the back end's dialect catalogue again (after routines were
    // added to it).
    void reloadDialectCatalogue();
    // Whether an SQLite back end answers vorna_dialect_catalogue(): without
    // it, it offers plain tables only.
    bool hasDialectCatalogue() const { return declaresTypes_; }
    // The file of an SQLite back end's main database, as the engine opened
    // it; empty for another back end or an in-memory database.
    QString sqliteMainFile();

private:
    TOdbcConnection(TSession& session, void* env, void* dbc, bool owned, QString user);
    void detectBackEnd();
    std::shared_ptr<const TOdbcPrepared> prepare(const QString& sql);
    std::unique_ptr<TCursor> runProcedural(const TOdbcPrepared& p, const QVector<TBoundParam>& params);
    qint64 totalChanges();
    // Runs a one-column statement straight on the engine, not adapted, and
    // hands its first row to `take` unless there is none or it is null.
    void firstValue(const char* sql, const std::function<void(const TRowBuffer&)>& take);
    void execDirect(const QString& sql);
    QByteArray declaredType(const QString& catalog, const QString& table, const QString& column,
                            const QByteArray& typeName);

    void* env_;  // SQLHENV, owned when the connection is
    void* dbc_;  // SQLHDBC
    bool owned_;
    QString user_;
    QString dbms_;
    bool sqlite_ = false;
    std::unique_ptr<TDialectCatalogue> catalogue_;
    // Shared with the cursors, which give their statements back to it while
    // it lives.
    std::shared_ptr<OdbcStatementCache> cache_;
    QHash<QString, QByteArray> declaredTypes_;
    // The back end answers vorna_declared_types(); its answers by statement.
    bool declaresTypes_ = false;
    QHash<QByteArray, QList<std::optional<QByteArray>>> declaredByStatement_;
    const QList<std::optional<QByteArray>>* declaredTypesOf(const std::string& statement);
    void forgetSchema();
};

} // namespace vorna
