#pragma once

#include "platform/core/platform_export.h"
#include "platform/core/tstrings.h"
#include "platform/db/connection.h"
#include "platform/db/drivers/sqlite/sqlite_rows.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_context;
struct sqlite3_value;

namespace vorna {

struct AdaptedSql;
struct TDialectCatalogue;
class SqliteStatementCache;
class SqliteComputedTypes;

// Raised by a server routine to fail the statement that called it; the text
// reaches the caller as the database error ("ORA-20001: ...").
class VORNA_PLATFORM_API ERoutineError : public std::exception {
public:
    explicit ERoutineError(QString text) : text_(std::move(text)), utf8_(text_.toStdString()) {}
    const QString& text() const { return text_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString text_;
    std::string utf8_;
};

// A connection of the embedded engine. The database is a folder holding one
// "<SCHEMA>.db" file per Oracle schema, attached under the schema's name, so
// the schema-qualified Oracle names of the application reach their tables.
// Statements in the Oracle dialect are adapted before they are prepared.
//
// A schema file may declare session-private tables (the server's global
// temporary tables) by listing their names in its table SESSION_PRIVATE_TABLES
// (TABLE_NAME). The file's table of that name only gives the shape: every
// connection gets an empty TEMP table of the same definition and indexes,
// and "SCHEMA.TABLE" in a statement reaches that one, so no connection ever
// sees another's rows.
class VORNA_PLATFORM_API TSqliteConnection : public TConnection {
public:
    // The schemas a folder may hold, in the order they are attached, when the
    // connection parameters do not say.
    static const QStringList& knownSchemas();

    static constexpr int kDefaultStatementCache = 128;

    // Opens the folder named by the SERVER NAME parameter; USER NAME is the
    // session's user. SCHEMAS (comma separated) lists the schema files the
    // database is made of, each of which must be there; without it, the
    // files of knownSchemas() that are there are attached. No other file of
    // the folder is touched.
    static std::unique_ptr<TSqliteConnection> open(TSession& session, const TStrings& params);
    // Wraps a native connection someone else opened; it is not closed here.
    static std::unique_ptr<TSqliteConnection> wrap(TSession& session, sqlite3* native,
                                                   const QString& userName);
    ~TSqliteConnection() override;

    QString driverName() const override { return QStringLiteral("SQLITE"); }
    std::unique_ptr<TCursor> execute(const QString& sql,
                                     const QVector<TBoundParam>& params) override;

    sqlite3* native() const { return db_; }

    // How many statement texts are kept adapted and prepared for reuse;
    // lowering it drops the least recently used ones.
    int statementCacheLimit() const;
    void setStatementCacheLimit(int limit);
    const QString& userName() const { return user_; }
    const QString& folder() const { return folder_; }

    // Server routines. Names are the Oracle names the statements use
    // ("VORNA.PKG_VORNA.GET_EMPRESA"), matched without regard to case.
    // A routine may throw ERoutineError to fail its statement.
    using Scalar = std::function<QVariant(TSqliteConnection&, const QVector<QVariant>& args)>;
    // nArgs -1 accepts any number of arguments. A deterministic function
    // gives the same result for the same arguments within a statement, so
    // the engine works out a call with constant arguments once, not per row.
    void addFunction(const QString& oracleName, int nArgs, Scalar fn, bool deterministic = false);
    // The same for a function written on the engine's own values
    // (sqlite3_value_* in, sqlite3_result_* out): the builtins a statement
    // calls on every row, with no value converted per call.
    // sqlite3_user_data() of its context is this connection.
    using NativeScalar = void (*)(sqlite3_context*, int, sqlite3_value**);
    void addNativeFunction(const QString& oracleName, int nArgs, NativeScalar fn, bool deterministic = false);
    // Procedures are called from anonymous blocks ("BEGIN X.Y(:a); END;");
    // the result is discarded.
    void addProcedure(const QString& oracleName, int nArgs, Scalar fn);
    // A pipelined table function used as TABLE(NAME(args)).
    using Rows = QVector<QVector<QVariant>>;
    using TableFn = std::function<Rows(TSqliteConnection&, const QVector<QVariant>& args)>;
    void addTableFunction(const QString& oracleName, const QStringList& columns, int nArgs,
                          TableFn fn);
    // The same written on the engine's own values, for one a statement
    // calls on every row: the arguments as the engine holds them (argc is
    // nArgs), the rows added to `out`, which comes empty with as many
    // columns as `columns` names; no value converted per call.
    using NativeTableFn = std::function<void(TSqliteConnection&, int argc, sqlite3_value** argv, TSqliteRows& out)>;
    void addNativeTableFunction(const QString& oracleName, const QStringList& columns, int nArgs,
                                NativeTableFn fn);

    enum class RoutineKind { Function, Procedure, Table };
    struct Routine {
        RoutineKind kind;
        QString sqliteName;
        int nArgs;
    };
    const Routine* findRoutine(const QString& oracleName) const;

    // Per-connection state of server packages (the current company of
    // PKG_VORNA, say), kept as long as the connection lives.
    QVariant packageState(const QString& key) const { return state_.value(key); }
    void setPackageState(const QString& key, const QVariant& v) { state_.insert(key, v); }

    // Runs plain SQLite statements (schema scripts); raises EDatabaseError.
    void execNative(const QString& sql);

    // The connection's own table for a session-private table ("VORNA.CLAUSULA_IN",
    // any case), or an empty text.
    QString sessionTable(const QString& qualifiedName) const {
        return sessionTables_.value(qualifiedName.toUpper());
    }

    // The routines and session-private tables this connection knows, as it
    // also publishes them to SQL through vorna_dialect_catalogue().
    TDialectCatalogue dialectCatalogue() const;

    // The engine's view of one table function (defined with the driver).
    struct TableModule;

private:
    TSqliteConnection(TSession& session, sqlite3* db, bool owned, QString user, QString folder);
    void installBuiltins();
    void createSessionTables();
    // Runs the adapted statements of a block as one unit: all or nothing.
    std::unique_ptr<TCursor> runProcedural(const AdaptedSql& adapted,
                                           const QVector<const TBoundParam*>& byIndex);
    void addTableModule(const QString& oracleName, const QStringList& columns, int nArgs,
                        std::unique_ptr<TableModule> mod);
    sqlite3_stmt* prepare(const QString& text);
    AdaptedSql adapt(const QString& sql) const;
    // What the routines or the session-private tables change invalidates
    // every adaptation kept so far.
    void forgetStatements();

    sqlite3* db_;
    bool owned_;
    QString user_;
    QString folder_;
    QHash<QString, Routine> routines_;
    QHash<QString, QVariant> state_;
    QHash<QString, QString> sessionTables_;
    std::vector<std::unique_ptr<Scalar>> scalars_;
    std::vector<std::unique_ptr<TableModule>> tables_;
    // Shared with the cursors, which give their statements back to it while
    // it lives.
    std::shared_ptr<SqliteStatementCache> statements_;
    // Which computed columns of each statement are numbers; the cursors
    // ask it.
    std::shared_ptr<SqliteComputedTypes> computedTypes_;
    // What vorna_dialect_catalogue() reads through; it forgets this
    // connection when it dies, as a wrapped native connection outlives it.
    struct CatalogueSource {
        const TSqliteConnection* conn;
    };
    std::shared_ptr<CatalogueSource> catalogueSource_;
};

} // namespace vorna
