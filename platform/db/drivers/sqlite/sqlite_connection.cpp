/*
 * Serves the application's SQL on an SQLite connection, mostly in the dialect of the functions and
 * types named Oracle here. open makes an in-memory main database and attaches one file per schema
 * from a folder, while wrap takes an existing native handle without owning it; both then install
 * the built-ins and copy session-private tables into temp. Scalar routines reach the engine
 * through ScalarBinding and callScalar, and table routines become eponymous virtual tables whose
 * callbacks share a TableModule. Every routine is recorded in routines_, and every registration
 * forgets cached statements, because adapt's output depends on routines_ and sessionTables_.
 * execute reuses or adapts and prepares a statement, binds parameters by name, and returns a
 * cursor; blocks instead run whole inside a savepoint.
 */
#include "platform/db/drivers/sqlite/sqlite_connection.h"

#include "platform/db/database_error.h"
#include "platform/db/drivers/sqlite/declared_type.h"
#include "platform/db/drivers/sqlite/dialect_catalogue.h"
#include "platform/db/drivers/sqlite/oracle_adapter.h"
#include "platform/db/drivers/sqlite/oracle_expressions.h"
#include "platform/db/drivers/sqlite/sqlite_builtins.h"
#include "platform/db/drivers/sqlite/sqlite_cursor.h"
#include "platform/db/drivers/sqlite/sqlite_values.h"
#include "platform/db/drivers/sqlite/statement_cache.h"
#include "platform/db/sql_lexer.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <sqlite3.h>

namespace vorna {

// ---- table functions as eponymous virtual tables ------------------------

struct TSqliteConnection::TableModule {
    // The engine keeps a pointer to this callback table, so it must not move; each module lives in
    // tables_ through a unique_ptr, which keeps its address fixed.
    sqlite3_module module{};
    TSqliteConnection* conn = nullptr;
    // The visible result columns; tableConnect declares them before the hidden argument columns.
    QStringList columns;
    // The number of hidden argument columns; tableBestIndex rejects any plan that does not give
    // each of them an equality value.
    int nArgs = 0;
    // One of the two.
    TableFn fn;
    // When set, tableOpen marks the cursor native and the TSqliteRows path is used; otherwise fn
    // and the QVariant rows are used.
    NativeTableFn nativeFn;
};

namespace {

// base must stay the first member, because the callbacks cast the engine's sqlite3_vtab pointer
// straight back to TableVtab.
struct TableVtab {
    sqlite3_vtab base{};
    TSqliteConnection::TableModule* mod = nullptr;
};

// base must stay first for the same cast. rows or nativeRows hold the whole result of one filter
// call, and pos is the current row within it.
struct TableCursor {
    explicit TableCursor(int columns) : nativeRows(columns) {}
    sqlite3_vtab_cursor base{};
    TSqliteConnection::Rows rows;
    TSqliteRows nativeRows;
    bool native = false;
    int pos = 0;
};

// Declares the table shape from the module; for columns A and B with nArgs 2 it declares CREATE
// TABLE x("A","B",arg0 HIDDEN,arg1 HIDDEN).
int tableConnect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char**) {
    auto* mod = static_cast<TSqliteConnection::TableModule*>(aux);
    QString ddl = QStringLiteral("CREATE TABLE x(");
    for (const QString& c : mod->columns)
        ddl += QLatin1Char('"') + c + QLatin1String("\",");
    for (int i = 0; i < mod->nArgs; ++i)
        ddl += QStringLiteral("arg%1 HIDDEN,").arg(i);
    // Drops the comma left after the last column or argument.
    ddl.chop(1);
    ddl += QLatin1Char(')');
    const int rc = sqlite3_declare_vtab(db, ddl.toUtf8().constData());
    if (rc != SQLITE_OK)
        return rc;
    auto* vt = new TableVtab;
    vt->mod = mod;
    *out = &vt->base;
    return SQLITE_OK;
}

int tableDisconnect(sqlite3_vtab* vt) {
    delete reinterpret_cast<TableVtab*>(vt);
    return SQLITE_OK;
}

// Hidden columns follow the visible ones, so iColumn minus the visible count gives the argument
// number. With 2 columns, an equality on column 3 is argument 1, gets argvIndex 2, and reaches
// tableFilter as argv[1].
int tableBestIndex(sqlite3_vtab* vtab, sqlite3_index_info* info) {
    auto* vt = reinterpret_cast<TableVtab*>(vtab);
    const int nCols = static_cast<int>(vt->mod->columns.size());
    int found = 0;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        const int arg = c.iColumn - nCols;
        // Constraints on visible columns, and non-equality constraints, are left for the engine to
        // check itself.
        if (arg < 0 || c.op != SQLITE_INDEX_CONSTRAINT_EQ)
            continue;
        // An argument value that this join order cannot supply yet makes this plan unusable, so
        // the planner must try another.
        if (!c.usable)
            return SQLITE_CONSTRAINT;
        info->aConstraintUsage[i].argvIndex = arg + 1;
        // The function has already applied the value, so the engine need not test it again.
        info->aConstraintUsage[i].omit = 1;
        ++found;
    }
    if (found < vt->mod->nArgs) {
        // Every argument is required; tell the planner to try another order.
        info->estimatedCost = 1e99;
        return SQLITE_CONSTRAINT;
    }
    // A complete call is reported as cheap and one row, so the planner prefers plans that supply
    // every argument.
    info->estimatedCost = 10;
    info->estimatedRows = 1;
    return SQLITE_OK;
}

int tableOpen(sqlite3_vtab* vtab, sqlite3_vtab_cursor** out) {
    const TSqliteConnection::TableModule& mod = *reinterpret_cast<TableVtab*>(vtab)->mod;
    // nativeRows is sized to the module's visible column count.
    auto* c = new TableCursor(static_cast<int>(mod.columns.size()));
    c->native = static_cast<bool>(mod.nativeFn);
    *out = &c->base;
    return SQLITE_OK;
}

int tableClose(sqlite3_vtab_cursor* cur) {
    delete reinterpret_cast<TableCursor*>(cur);
    return SQLITE_OK;
}

// A call that failed leaves no rows and tells the engine why.
int failFilter(TableCursor& c, const char* text) {
    // Clearing both row sets makes tableEof report the end at once.
    c.rows.clear();
    c.nativeRows.clear();
    // Any earlier message is freed before being replaced, and the text goes in through "%s" so it
    // is never read as a format.
    sqlite3_free(c.base.pVtab->zErrMsg);
    c.base.pVtab->zErrMsg = sqlite3_mprintf("%s", text);
    return SQLITE_ERROR;
}

// The argv order follows the argvIndex values set in tableBestIndex. Exceptions are caught here
// because they must not cross the engine's C frames.
int tableFilter(sqlite3_vtab_cursor* cur, int, const char*, int argc, sqlite3_value** argv) {
    auto* c = reinterpret_cast<TableCursor*>(cur);
    auto* vt = reinterpret_cast<TableVtab*>(cur->pVtab);
    try {
        if (c->native) {
            c->nativeRows.clear();
            vt->mod->nativeFn(*vt->mod->conn, argc, argv, c->nativeRows);
        } else {
            c->rows = vt->mod->fn(*vt->mod->conn, SqliteValuesToVariants(argc, argv));
        }
    } catch (const std::exception& e) {
        return failFilter(*c, e.what());
    } catch (...) {
        return failFilter(*c, "unexpected error in a table function");
    }
    // The same cursor can be filtered again, for example on each outer row of a join, so the
    // position restarts every time.
    c->pos = 0;
    return SQLITE_OK;
}

int tableNext(sqlite3_vtab_cursor* cur) {
    ++reinterpret_cast<TableCursor*>(cur)->pos;
    return SQLITE_OK;
}

int tableEof(sqlite3_vtab_cursor* cur) {
    auto* c = reinterpret_cast<TableCursor*>(cur);
    return c->pos >= (c->native ? c->nativeRows.rowCount() : c->rows.size());
}

// A cell that holds none of qint64, double or QByteArray becomes SQL NULL.
void setResult(sqlite3_context* ctx, const TSqliteRows::Cell& cell) {
    if (const auto* i = std::get_if<qint64>(&cell)) {
        sqlite3_result_int64(ctx, *i);
    } else if (const auto* d = std::get_if<double>(&cell)) {
        sqlite3_result_double(ctx, *d);
    } else if (const auto* t = std::get_if<QByteArray>(&cell)) {
        SetSqliteUtf8(ctx, *t);
    } else {
        sqlite3_result_null(ctx);
    }
}

int tableColumn(sqlite3_vtab_cursor* cur, sqlite3_context* ctx, int col) {
    auto* c = reinterpret_cast<TableCursor*>(cur);
    if (c->native) {
        setResult(ctx, c->nativeRows.cell(c->pos, col));
        return SQLITE_OK;
    }
    // A row shorter than the declared columns gives NULL for the missing cells.
    const auto& row = c->rows.at(c->pos);
    SetSqliteResult(ctx, col < row.size() ? row.at(col) : QVariant());
    return SQLITE_OK;
}

int tableRowid(sqlite3_vtab_cursor* cur, sqlite_int64* rowid) {
    *rowid = reinterpret_cast<TableCursor*>(cur)->pos;
    return SQLITE_OK;
}

// This is the user data of one registered scalar. fn points into scalars_, whose unique_ptr keeps
// the Scalar at one address even when the vector grows.
struct ScalarBinding {
    TSqliteConnection* conn;
    TSqliteConnection::Scalar* fn;
};

// Turns the engine's arguments into QVariants, calls the routine, and sets its result. An
// ERoutineError reports its own text as the SQL error, and any other std::exception reports
// what().
void callScalar(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    auto* b = static_cast<ScalarBinding*>(sqlite3_user_data(ctx));
    QVector<QVariant> args;
    args.reserve(argc);
    for (int i = 0; i < argc; ++i)
        args.append(SqliteValueToVariant(argv[i]));
    try {
        SetSqliteResult(ctx, (*b->fn)(*b->conn, args));
    } catch (const ERoutineError& e) {
        const QByteArray msg = e.text().toUtf8();
        sqlite3_result_error(ctx, msg.constData(), static_cast<int>(msg.size()));
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

// The engine calls this when it drops the function, and it frees the binding made in addFunction.
void deleteBinding(void* p) { delete static_cast<ScalarBinding*>(p); }

// vorna_declared_types(sql): prepares the statement on this connection,
// never runs it, and tells each result column's declared type.
void declaredTypes(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // The result is one field per column, separated by tabs: "=" plus the declared type, "=NUMBER"
    // for a computed numeric column, or "-" otherwise. Three columns could give
    // "=INTEGER\t-\t=NUMBER".
    sqlite3* db = sqlite3_context_db_handle(ctx);
    const auto* sql = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    sqlite3_stmt* st = nullptr;
    // The argument's byte length is passed, so the text is not read past its end; a NULL argument
    // reports "no statement".
    if (!sql || sqlite3_prepare_v2(db, sql, sqlite3_value_bytes(argv[0]), &st, nullptr) != SQLITE_OK) {
        sqlite3_result_error(ctx, sql ? sqlite3_errmsg(db) : "no statement", -1);
        sqlite3_finalize(st);
        return;
    }
    QByteArray out;
    // A text of only blanks and comments prepares to a null statement, and then the result is an
    // empty string.
    const int n = st ? sqlite3_column_count(st) : 0;
    // A computed column whose expression gives a number is told as one.
    const std::vector<bool> numeric = st ? NumericComputedColumns(db, st) : std::vector<bool>();
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            out += '\t';
        const char* decl = sqlite3_column_decltype(st, i);
        if (decl)
            out += QByteArray("=") + decl;
        else
            out += numeric[static_cast<size_t>(i)] ? QByteArray("=NUMBER") : QByteArray("-");
    }
    sqlite3_finalize(st);
    // SQLITE_TRANSIENT makes the engine copy the text, because out is freed on return.
    sqlite3_result_text(ctx, out.constData(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

// Schema names go inside the double-quoted ATTACH text, so only letters, digits and underscores,
// not starting with a digit, are accepted.
const QRegularExpression& schemaName() {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re;
}

// Owns a prepared statement.
struct StatementDeleter {
    void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// A NULL cell gives a null pointer and 0 bytes, so it reads as an empty string.
QString columnText(sqlite3_stmt* st, int col) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, col)),
                             sqlite3_column_bytes(st, col));
}

// The first column of every row of a native statement.
QStringList firstColumn(sqlite3* db, const QString& sql, const QString& arg = QString()) {
    // The wrapper finalizes the statement on every exit, including the throws below.
    sqlite3_stmt* raw = nullptr;
    const QByteArray text = sql.toUtf8();
    int rc = sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &raw, nullptr);
    Statement st(raw);
    if (rc != SQLITE_OK)
        ThrowSqliteError(db, rc);
    // A null arg means no parameter is bound; an empty but non-null string is bound.
    if (!arg.isNull()) {
        const QByteArray a = arg.toUtf8();
        sqlite3_bind_text(raw, 1, a.constData(), static_cast<int>(a.size()), SQLITE_TRANSIENT);
    }
    QStringList out;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW)
        out << columnText(raw, 0);
    if (rc != SQLITE_DONE)
        ThrowSqliteError(db, rc);
    return out;
}

// Embedded quotes are doubled, so my"db becomes "my""db".
QString quotedName(const QString& name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

} // namespace

// ---- the connection --------------------------------------------------------

TSqliteConnection::TSqliteConnection(TSession& session, sqlite3* db, bool owned, QString user,
                                     QString folder)
    : TConnection(session), db_(db), owned_(owned), user_(std::move(user)), folder_(std::move(folder)),
      statements_(std::make_shared<SqliteStatementCache>(kDefaultStatementCache)),
      computedTypes_(std::make_shared<SqliteComputedTypes>()) {}

TSqliteConnection::~TSqliteConnection() {
    // Kept statements are finalized first: a statement left behind would keep
    // the engine's connection alive after the close, and a wrapped one open
    // with statements its owner never made.
    statements_->clear();
    // Dropping this connection's share after clearing it means leases still held by cursors keep
    // the cache alive only for themselves.
    statements_.reset();
    // A wrapped handle belongs to its caller and is left open.
    if (owned_)
        sqlite3_close_v2(db_);
    // A native connection that outlives this one may still be asked.
    if (catalogueSource_)
        catalogueSource_->conn = nullptr;
}

int TSqliteConnection::statementCacheLimit() const { return statements_->limit(); }

void TSqliteConnection::setStatementCacheLimit(int limit) { statements_->setLimit(limit); }

// Cached adapted text depends on the routines and session tables known when it was made, so any
// change to either must come with this call.
void TSqliteConnection::forgetStatements() {
    statements_->clear();
    computedTypes_->clear();
}

// The default schemas when SCHEMAS is not given; a file missing from this list is skipped, not
// reported.
const QStringList& TSqliteConnection::knownSchemas() {
    static const QStringList schemas = {
        QStringLiteral("VORNA"),     QStringLiteral("VORNA_FIS"), QStringLiteral("VORNA_VEN"),
        QStringLiteral("VORNA_MAT"), QStringLiteral("VORNA_PCP"), QStringLiteral("VORNA_RH"),
    };
    return schemas;
}

std::unique_ptr<TSqliteConnection> TSqliteConnection::open(TSession& session, const TStrings& params) {
    const QString folder = params.Values(QStringLiteral("SERVER NAME")).trimmed();
    if (folder.isEmpty())
        throw EDatabaseError(QStringLiteral(
            "Unable to connect to the database: the connection parameters name no SERVER NAME"));
    QStringList schemas;
    const QString listed = params.Values(QStringLiteral("SCHEMAS")).trimmed();
    // When SCHEMAS is given, every listed file must exist; otherwise only the default schemas
    // found are attached.
    const bool required = !listed.isEmpty();
    if (required) {
        for (const QString& part : listed.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString schema = part.trimmed().toUpper();
            // MAIN and TEMP are the engine's own database names and cannot be attach names.
            if (!schemaName().match(schema).hasMatch() || schema == QLatin1String("MAIN") ||
                schema == QLatin1String("TEMP"))
                throw EDatabaseError(QStringLiteral(
                    "Unable to connect to the database: '%1' in SCHEMAS is no schema name").arg(part.trimmed()));
            // Duplicates are dropped after upper-casing, so "a, A" attaches one schema A.
            if (!schemas.contains(schema))
                schemas << schema;
        }
    } else {
        schemas = knownSchemas();
    }
    const QDir dir(folder);
    QStringList files;
    QStringList attachedSchemas;
    QStringList missing;
    for (const QString& schema : schemas) {
        // For folder /data and schema VORNA_FIS, this is /data/VORNA_FIS.db.
        const QString file = dir.absoluteFilePath(schema + QStringLiteral(".db"));
        if (QFileInfo(file).isFile()) {
            files << file;
            attachedSchemas << schema;
        } else if (required) {
            missing << schema + QStringLiteral(".db");
        }
    }
    // Every missing file is named in one error.
    if (!missing.isEmpty())
        throw EDatabaseError(QStringLiteral("Unable to connect to the database: %1 missing in '%2'")
                                 .arg(missing.join(QStringLiteral(", ")), folder));
    // Connecting fails even without SCHEMAS when no default file is found.
    if (files.isEmpty())
        throw EDatabaseError(
            QStringLiteral("Unable to connect to the database: no database in '%1'").arg(folder));

    sqlite3* db = nullptr;
    // The main database is empty and in memory, and each schema file is attached to it. NOMUTEX
    // leaves the engine unlocked, so one connection must not be used from two threads at once.
    const int rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // The engine may return a handle even when open fails, so it is closed here.
        sqlite3_close_v2(db);
        throw EDatabaseError(QStringLiteral("Unable to connect to the database: %1")
                                 .arg(QString::fromUtf8(sqlite3_errstr(rc))));
    }
    // A writer holding a schema file locked is waited for from the first
    // statement on, the attaching included.
    sqlite3_busy_timeout(db, 5000);
    // From here the connection owns db, so a throw below destroys it and closes the handle.
    std::unique_ptr<TSqliteConnection> conn(new TSqliteConnection(
        session, db, true, params.Values(QStringLiteral("USER NAME")).trimmed().toUpper(),
        dir.absolutePath()));
    // When given, STATEMENT CACHE must be a non-negative integer.
    const QString cacheLimit = params.Values(QStringLiteral("STATEMENT CACHE")).trimmed();
    if (!cacheLimit.isEmpty()) {
        bool ok = false;
        const int limit = cacheLimit.toInt(&ok);
        if (!ok || limit < 0)
            throw EDatabaseError(QStringLiteral(
                "Unable to connect to the database: STATEMENT CACHE '%1' is no count of statements").arg(cacheLimit));
        conn->setStatementCacheLimit(limit);
    }
    for (int i = 0; i < files.size(); ++i) {
        sqlite3_stmt* st = nullptr;
        // The schema name is written into the text and the file path is bound as a parameter,
        // since ATTACH takes the attach name as an identifier.
        const QByteArray sql = QStringLiteral("ATTACH DATABASE ?1 AS \"%1\"").arg(attachedSchemas[i]).toUtf8();
        int r = sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        if (r == SQLITE_OK) {
            const QByteArray path = files[i].toUtf8();
            sqlite3_bind_text(st, 1, path.constData(), static_cast<int>(path.size()), SQLITE_TRANSIENT);
            r = sqlite3_step(st);
        }
        sqlite3_finalize(st);
        if (r != SQLITE_DONE && r != SQLITE_OK)
            ThrowSqliteError(db, r);
    }
    // Attaching comes first because createSessionTables reads each attached database's catalogue.
    conn->installBuiltins();
    conn->createSessionTables();
    return conn;
}

// The handle stays the caller's; no folder is known, and the busy timeout is set in
// installBuiltins.
std::unique_ptr<TSqliteConnection> TSqliteConnection::wrap(TSession& session, sqlite3* native,
                                                           const QString& userName) {
    std::unique_ptr<TSqliteConnection> conn(
        new TSqliteConnection(session, native, false, userName.toUpper(), QString()));
    conn->installBuiltins();
    conn->createSessionTables();
    return conn;
}

// Also runs on wrapped handles, which may already hold these objects, so each creation checks for
// them first. DUAL gets exactly one row, 'X'. case_sensitive_like makes LIKE match case as it
// stands.
void TSqliteConnection::installBuiltins() {
    sqlite3_busy_timeout(db_, 5000);
    execNative(QStringLiteral("PRAGMA case_sensitive_like = ON"));
    execNative(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS DUAL(DUMMY VARCHAR2(1));"
                              "INSERT INTO temp.DUAL SELECT 'X' WHERE NOT EXISTS (SELECT 1 FROM temp.DUAL)"));
    // Stands for "a number" where a computed column is typed.
    execNative(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1(N NUMBER)").arg(QLatin1String(kNumberTypeTable)));
    InstallOracleBuiltins(*this);
    // Registered with exactly one argument, the statement text.
    int rc = sqlite3_create_function_v2(db_, TDialectCatalogue::declaredTypesFunctionName(), 1, SQLITE_UTF8,
                                        nullptr, declaredTypes, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        ThrowSqliteError(db_, rc);
    // The function holds a share of the source, so whichever of the two
    // ends first, the other never reads freed memory.
    catalogueSource_ = std::make_shared<CatalogueSource>(CatalogueSource{this});
    // The engine holds its own heap copy of the shared pointer, freed by the destructor lambda
    // below; this connection's destructor clears conn in the shared source.
    auto* share = new std::shared_ptr<CatalogueSource>(catalogueSource_);
    rc = sqlite3_create_function_v2(
        db_, TDialectCatalogue::functionName(), 0, SQLITE_UTF8, share,
        [](sqlite3_context* ctx, int, sqlite3_value**) {
            const auto* source = static_cast<std::shared_ptr<CatalogueSource>*>(sqlite3_user_data(ctx));
            const TSqliteConnection* conn = (*source)->conn;
            // conn is null once this connection is destroyed while the native handle lives on, as
            // with a wrapped one.
            if (!conn) {
                sqlite3_result_error(ctx, "the connection's dialect catalogue is gone", -1);
                return;
            }
            // Made when asked, so routines added later are in it.
            const QByteArray text = conn->dialectCatalogue().format().toUtf8();
            sqlite3_result_text(ctx, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        },
        nullptr, nullptr, [](void* p) { delete static_cast<std::shared_ptr<CatalogueSource>*>(p); });
    if (rc != SQLITE_OK)
        ThrowSqliteError(db_, rc);
}

// Maps each RoutineKind to a RoutineRef kind the same way adapt does, and adds the session-table
// names.
TDialectCatalogue TSqliteConnection::dialectCatalogue() const {
    TDialectCatalogue out;
    for (auto it = routines_.constBegin(); it != routines_.constEnd(); ++it) {
        const RoutineRef::Kind kind = it.value().kind == RoutineKind::Table       ? RoutineRef::Table
                                      : it.value().kind == RoutineKind::Procedure ? RoutineRef::Procedure
                                                                                  : RoutineRef::Function;
        out.routines.insert(it.key(), RoutineRef{kind, it.value().sqliteName});
    }
    out.sessionTables = sessionTables_;
    return out;
}

// For each attached database that lists tables in SESSION_PRIVATE_TABLES, copies each listed
// table's definition and indexes into temp. The result is recorded in sessionTables_ under
// SCHEMA.TABLE with the table's stored name.
void TSqliteConnection::createSessionTables() {
    static const QRegularExpression createTable(QStringLiteral("^\\s*CREATE\\s+TABLE\\s+"),
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression createIndex(QStringLiteral("^\\s*CREATE\\s+(UNIQUE\\s+)?INDEX\\s+"),
                                                QRegularExpression::CaseInsensitiveOption);
    // A main file attached again under its schema's name (a wrapped
    // connection on VORNA.db with VORNA attached) gives its tables once,
    // under the schema's name.
    for (const QString& schema : firstColumn(db_, QStringLiteral(
             "SELECT name FROM pragma_database_list WHERE name <> 'temp' AND NOT (name = 'main' AND file <> '' AND "
             "file IN (SELECT file FROM pragma_database_list WHERE name NOT IN ('main', 'temp')))"))) {
        // The query leaves out temp, and leaves out main when the same file is also attached under
        // another name.
        const QString q = quotedName(schema);
        if (firstColumn(db_, QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'table' AND "
                                            "name = 'SESSION_PRIVATE_TABLES' COLLATE NOCASE").arg(q))
                .isEmpty())
            continue;
        for (const QString& listed : firstColumn(db_, QStringLiteral("SELECT TABLE_NAME FROM %1.SESSION_PRIVATE_TABLES").arg(q))) {
            // For schema VORNA_FIS and listed name " notas", the key is "VORNA_FIS.NOTAS".
            const QString key = schema.toUpper() + QLatin1Char('.') + listed.trimmed().toUpper();
            const QStringList table = firstColumn(
                db_, QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE").arg(q),
                listed.trimmed());
            const QStringList ddl = firstColumn(
                db_, QStringLiteral("SELECT sql FROM %1.sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE").arg(q),
                listed.trimmed());
            // A listed table that does not exist, or whose stored definition does not begin with
            // CREATE TABLE, fails the connect.
            if (table.isEmpty() || ddl.isEmpty() || !createTable.match(ddl.first()).hasMatch())
                throw EDatabaseError(QStringLiteral("Unable to connect to the database: the session-private table %1 "
                                                    "has no definition").arg(key));
            // All copies share the one temp namespace, so two tables with the same name, compared
            // without case, cannot both be copied.
            for (auto it = sessionTables_.constBegin(); it != sessionTables_.constEnd(); ++it)
                if (it.value().compare(table.first(), Qt::CaseInsensitive) == 0)
                    throw EDatabaseError(QStringLiteral("Unable to connect to the database: the session-private tables "
                                                        "%1 and %2 share a name").arg(it.key(), key));
            QString create = ddl.first();
            // The pattern is anchored, so only the leading words change: "CREATE TABLE notas(...)"
            // becomes "CREATE TEMP TABLE IF NOT EXISTS notas(...)".
            create.replace(createTable, QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS "));
            execNative(create);
            for (QString index : firstColumn(
                     db_, QStringLiteral("SELECT sql FROM %1.sqlite_master WHERE type = 'index' AND tbl_name = ?1 "
                                         "COLLATE NOCASE AND sql IS NOT NULL").arg(q),
                     table.first())) {
                // The query skips rows whose sql is NULL. "CREATE UNIQUE INDEX ix ON notas(a)"
                // becomes "CREATE UNIQUE INDEX IF NOT EXISTS temp.ix ON notas(a)".
                const QRegularExpressionMatch m = createIndex.match(index);
                if (m.hasMatch())
                    execNative(index.replace(m.capturedStart(), m.capturedLength(),
                                             m.captured().trimmed() + QStringLiteral(" IF NOT EXISTS temp.")));
            }
            sessionTables_.insert(key, table.first());
        }
    }
    // The session-table lookup has changed, so adapted text made before now would be stale.
    forgetStatements();
}

// sqlite3_exec runs every statement in the text, unlike prepare. The error text passes through
// MaskSecrets before it is thrown.
void TSqliteConnection::execNative(const QString& sql) {
    char* err = nullptr;
    const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : sqlite3_errstr(rc));
        sqlite3_free(err);
        throw EDatabaseError(MaskSecrets(msg));
    }
}

// Routines are keyed by upper-cased name, so lookups ignore case; the engine sees the name given
// by SqliteRoutineName.
void TSqliteConnection::addFunction(const QString& oracleName, int nArgs, Scalar fn, bool deterministic) {
    const QString key = oracleName.toUpper();
    const QString name = SqliteRoutineName(oracleName);
    scalars_.push_back(std::make_unique<Scalar>(std::move(fn)));
    // The engine owns this binding from here and frees it through deleteBinding.
    auto* binding = new ScalarBinding{this, scalars_.back().get()};
    const int rc = sqlite3_create_function_v2(db_, name.toUtf8().constData(), nArgs,
                                              SQLITE_UTF8 | (deterministic ? SQLITE_DETERMINISTIC : 0), binding,
                                              callScalar, nullptr, nullptr, deleteBinding);
    if (rc != SQLITE_OK)
        ThrowSqliteError(db_, rc);
    routines_.insert(key, Routine{RoutineKind::Function, name, nArgs});
    forgetStatements();
}

// The callback receives this connection as its user data directly, with no binding and no
// destructor.
void TSqliteConnection::addNativeFunction(const QString& oracleName, int nArgs, NativeScalar fn,
                                          bool deterministic) {
    const QString name = SqliteRoutineName(oracleName);
    const int rc = sqlite3_create_function_v2(db_, name.toUtf8().constData(), nArgs,
                                              SQLITE_UTF8 | (deterministic ? SQLITE_DETERMINISTIC : 0), this, fn,
                                              nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        ThrowSqliteError(db_, rc);
    routines_.insert(oracleName.toUpper(), Routine{RoutineKind::Function, name, nArgs});
    forgetStatements();
}

// The routine is registered as a function and then marked as a procedure; statements are forgotten
// again because adapt reads the kind.
void TSqliteConnection::addProcedure(const QString& oracleName, int nArgs, Scalar fn) {
    addFunction(oracleName, nArgs, std::move(fn));
    routines_[oracleName.toUpper()].kind = RoutineKind::Procedure;
    forgetStatements();
}

void TSqliteConnection::addTableFunction(const QString& oracleName, const QStringList& columns,
                                         int nArgs, TableFn fn) {
    auto mod = std::make_unique<TableModule>();
    mod->fn = std::move(fn);
    addTableModule(oracleName, columns, nArgs, std::move(mod));
}

void TSqliteConnection::addNativeTableFunction(const QString& oracleName, const QStringList& columns,
                                               int nArgs, NativeTableFn fn) {
    auto mod = std::make_unique<TableModule>();
    mod->nativeFn = std::move(fn);
    addTableModule(oracleName, columns, nArgs, std::move(mod));
}

// The callbacks above all reach this module through the aux pointer, and through it the
// connection, columns and argument count.
void TSqliteConnection::addTableModule(const QString& oracleName, const QStringList& columns, int nArgs,
                                       std::unique_ptr<TableModule> mod) {
    mod->conn = this;
    mod->columns = columns;
    mod->nArgs = nArgs;
    sqlite3_module& m = mod->module;
    m.iVersion = 0;
    m.xCreate = nullptr;  // eponymous only: used as a function, never created
    m.xConnect = tableConnect;
    m.xBestIndex = tableBestIndex;
    m.xDisconnect = tableDisconnect;
    // Nothing is stored between connects, so destroying is the same as disconnecting.
    m.xDestroy = tableDisconnect;
    m.xOpen = tableOpen;
    m.xClose = tableClose;
    m.xFilter = tableFilter;
    m.xNext = tableNext;
    m.xEof = tableEof;
    m.xColumn = tableColumn;
    m.xRowid = tableRowid;
    const QString name = SqliteRoutineName(oracleName);
    // No destructor is passed, so the module lives on in tables_ for as long as the connection.
    const int rc = sqlite3_create_module_v2(db_, name.toUtf8().constData(), &mod->module, mod.get(), nullptr);
    if (rc != SQLITE_OK)
        ThrowSqliteError(db_, rc);
    tables_.push_back(std::move(mod));
    routines_.insert(oracleName.toUpper(), Routine{RoutineKind::Table, name, nArgs});
    forgetStatements();
}

// The returned pointer is valid only until routines_ is changed.
const TSqliteConnection::Routine* TSqliteConnection::findRoutine(const QString& oracleName) const {
    auto it = routines_.constFind(oracleName.toUpper());
    return it == routines_.constEnd() ? nullptr : &it.value();
}

// Returns a statement the caller must finalize, or null for a text of only blanks and comments.
sqlite3_stmt* TSqliteConnection::prepare(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db_, utf8.constData(), static_cast<int>(utf8.size()), &st, &tail);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(st);
        ThrowSqliteError(db_, rc);
    }
    // The engine prepares the first statement only; what follows it would
    // silently never run.
    const qsizetype used = tail ? tail - utf8.constData() : utf8.size();
    const QString rest = QString::fromUtf8(utf8.constData() + used, utf8.size() - used);
    if (!IsBlankSql(rest)) {
        sqlite3_finalize(st);
        throw TextAfterStatementError(rest);
    }
    return st;  // null for a text of blanks and comments
}

// Gives AdaptOracleSql one lookup for routines and one for session tables, then rewrites the
// expressions in the result.
AdaptedSql TSqliteConnection::adapt(const QString& sql) const {
    AdaptedSql adapted = AdaptOracleSql(
        sql,
        [this](const QString& name) -> std::optional<RoutineRef> {
            const Routine* r = findRoutine(name);
            if (!r)
                return std::nullopt;
            const RoutineRef::Kind kind = r->kind == RoutineKind::Table       ? RoutineRef::Table
                                          : r->kind == RoutineKind::Procedure ? RoutineRef::Procedure
                                                                              : RoutineRef::Function;
            return RoutineRef{kind, r->sqliteName};
        },
        [this](const QString& name) -> std::optional<QString> {
            // The lookup takes the name exactly as given, matching keys built as SCHEMA.TABLE in
            // upper case.
            auto it = sessionTables_.constFind(name);
            if (it == sessionTables_.constEnd())
                return std::nullopt;
            return it.value();
        });
    TranslateOracleExpressions(adapted);
    return adapted;
}

// Takes the statement and its adapted text from the cache when they are there. Otherwise it adapts
// the text, keeps it unless procedural, binds parameters by name, and hands the statement to a
// cursor.
std::unique_ptr<TCursor> TSqliteConnection::execute(const QString& sql,
                                                    const QVector<TBoundParam>& params) {
    // The lookup may carry a prepared statement, adapted text, an id and the shape from the last
    // run; any of them may be missing.
    SqliteStatementCache::Lookup cached = statements_->take(sql);
    // A statement handed out is the caller's until the cursor gives it back.
    Statement taken(cached.statement);
    if (!cached.adapted) {
        cached.adapted = std::make_shared<const AdaptedSql>(adapt(sql));
        // Blocks and SET ROLE are not kept: they run seldom, a block may be
        // large, and SET ROLE carries a password that should not outlive
        // its statement.
        if (!cached.adapted->procedural)
            cached.id = statements_->insert(sql, cached.adapted);
    }
    const AdaptedSql& adapted = *cached.adapted;
    // Each name bound once, however often the statement repeats it. A
    // statement has few parameters: looked for in place, no table is made.
    QVector<const TBoundParam*> byIndex(adapted.paramNames.size(), nullptr);
    if (!params.isEmpty()) {
        for (int i = 0; i < adapted.paramNames.size(); ++i) {
            // A later one of the same name wins.
            for (auto p = params.crbegin(); p != params.crend(); ++p) {
                if (p->name.compare(adapted.paramNames[i], Qt::CaseInsensitive) == 0) {
                    byIndex[i] = &*p;
                    break;
                }
            }
        }
    }
    if (adapted.procedural)
        return runProcedural(adapted, byIndex);
    // Only the first adapted statement of a non-procedural text is prepared.
    if (!taken)
        taken.reset(adapted.statements.isEmpty() ? nullptr : prepare(adapted.statements.first()));
    if (!taken)
        throw EDatabaseError(QStringLiteral("Empty statement"));
    // Ownership passes to the cursor, whose lease returns the statement to the cache under
    // cached.id.
    sqlite3_stmt* st = taken.release();
    const int count = sqlite3_bind_parameter_count(st);
    // Parameter slots follow paramNames in order; a slot with no matching parameter passes a null
    // pointer to BindSqliteParam.
    for (int i = 1; i <= count && i <= byIndex.size(); ++i)
        BindSqliteParam(st, i, byIndex[i - 1]);
    // A kept statement comes with the shape its last run worked out.
    return std::make_unique<SqliteCursor>(db_, st, adapted.quotedNames,
                                          SqliteStatementLease{statements_, sql, cached.id, std::move(cached.shape)},
                                          computedTypes_);
}

// Runs every adapted statement inside one savepoint, discarding any rows. It returns the change in
// the total change count, so 10 before and 13 after reports 3.
std::unique_ptr<TCursor> TSqliteConnection::runProcedural(const AdaptedSql& adapted,
                                                          const QVector<const TBoundParam*>& byIndex) {
    const qint64 before = sqlite3_total_changes64(db_);
    execNative(QStringLiteral("SAVEPOINT vorna_block"));
    try {
        for (const QString& text : adapted.statements) {
            Statement st(prepare(text));
            // A statement of only blanks or comments is skipped.
            if (!st)
                continue;
            const int count = sqlite3_bind_parameter_count(st.get());
            for (int i = 1; i <= count && i <= byIndex.size(); ++i)
                BindSqliteParam(st.get(), i, byIndex[i - 1]);
            int rc;
            while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
            }
            if (rc != SQLITE_DONE)
                ThrowSqliteError(db_, rc);
        }
        execNative(QStringLiteral("RELEASE vorna_block"));
    } catch (...) {
        // The block leaves nothing behind. The engine may have ended the
        // transaction itself already; the block's own error is the one told.
        sqlite3_exec(db_, "ROLLBACK TO vorna_block; RELEASE vorna_block", nullptr, nullptr, nullptr);
        throw;
    }
    return std::make_unique<SqliteDoneCursor>(sqlite3_total_changes64(db_) - before);
}

} // namespace vorna
