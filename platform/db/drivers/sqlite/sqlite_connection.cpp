#include "platform/db/drivers/sqlite/sqlite_connection.h"

#include "platform/db/database_error.h"
#include "platform/db/drivers/sqlite/oracle_adapter.h"
#include "platform/db/drivers/sqlite/sqlite_builtins.h"
#include "platform/db/drivers/sqlite/sqlite_cursor.h"
#include "platform/db/drivers/sqlite/sqlite_values.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <sqlite3.h>

namespace vorna {

// ---- table functions as eponymous virtual tables ------------------------

struct TSqliteConnection::TableModule {
    sqlite3_module module{};
    TSqliteConnection* conn = nullptr;
    QStringList columns;
    int nArgs = 0;
    TableFn fn;
};

namespace {

struct TableVtab {
    sqlite3_vtab base{};
    TSqliteConnection::TableModule* mod = nullptr;
};

struct TableCursor {
    sqlite3_vtab_cursor base{};
    TSqliteConnection::Rows rows;
    int pos = 0;
};

int tableConnect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char**) {
    auto* mod = static_cast<TSqliteConnection::TableModule*>(aux);
    QString ddl = QStringLiteral("CREATE TABLE x(");
    for (const QString& c : mod->columns)
        ddl += QLatin1Char('"') + c + QLatin1String("\",");
    for (int i = 0; i < mod->nArgs; ++i)
        ddl += QStringLiteral("arg%1 HIDDEN,").arg(i);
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

int tableBestIndex(sqlite3_vtab* vtab, sqlite3_index_info* info) {
    auto* vt = reinterpret_cast<TableVtab*>(vtab);
    const int nCols = static_cast<int>(vt->mod->columns.size());
    int found = 0;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        const int arg = c.iColumn - nCols;
        if (arg < 0 || c.op != SQLITE_INDEX_CONSTRAINT_EQ)
            continue;
        if (!c.usable)
            return SQLITE_CONSTRAINT;
        info->aConstraintUsage[i].argvIndex = arg + 1;
        info->aConstraintUsage[i].omit = 1;
        ++found;
    }
    if (found < vt->mod->nArgs) {
        // Every argument is required; tell the planner to try another order.
        info->estimatedCost = 1e99;
        return SQLITE_CONSTRAINT;
    }
    info->estimatedCost = 10;
    info->estimatedRows = 1;
    return SQLITE_OK;
}

int tableOpen(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
    auto* c = new TableCursor;
    *out = &c->base;
    return SQLITE_OK;
}

int tableClose(sqlite3_vtab_cursor* cur) {
    delete reinterpret_cast<TableCursor*>(cur);
    return SQLITE_OK;
}

int tableFilter(sqlite3_vtab_cursor* cur, int, const char*, int argc, sqlite3_value** argv) {
    auto* c = reinterpret_cast<TableCursor*>(cur);
    auto* vt = reinterpret_cast<TableVtab*>(cur->pVtab);
    QVector<QVariant> args;
    args.reserve(argc);
    for (int i = 0; i < argc; ++i)
        args.append(SqliteValueToVariant(argv[i]));
    try {
        c->rows = vt->mod->fn(*vt->mod->conn, args);
    } catch (const std::exception& e) {
        sqlite3_free(cur->pVtab->zErrMsg);
        cur->pVtab->zErrMsg = sqlite3_mprintf("%s", e.what());
        return SQLITE_ERROR;
    }
    c->pos = 0;
    return SQLITE_OK;
}

int tableNext(sqlite3_vtab_cursor* cur) {
    ++reinterpret_cast<TableCursor*>(cur)->pos;
    return SQLITE_OK;
}

int tableEof(sqlite3_vtab_cursor* cur) {
    auto* c = reinterpret_cast<TableCursor*>(cur);
    return c->pos >= c->rows.size();
}

int tableColumn(sqlite3_vtab_cursor* cur, sqlite3_context* ctx, int col) {
    auto* c = reinterpret_cast<TableCursor*>(cur);
    const auto& row = c->rows.at(c->pos);
    SetSqliteResult(ctx, col < row.size() ? row.at(col) : QVariant());
    return SQLITE_OK;
}

int tableRowid(sqlite3_vtab_cursor* cur, sqlite_int64* rowid) {
    *rowid = reinterpret_cast<TableCursor*>(cur)->pos;
    return SQLITE_OK;
}

struct ScalarBinding {
    TSqliteConnection* conn;
    TSqliteConnection::Scalar* fn;
};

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

void deleteBinding(void* p) { delete static_cast<ScalarBinding*>(p); }

const QRegularExpression& schemaFileName() {
    static const QRegularExpression re(QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*)\\.db$"));
    return re;
}

} // namespace

// ---- the connection --------------------------------------------------------

TSqliteConnection::TSqliteConnection(TSession& session, sqlite3* db, bool owned, QString user,
                                     QString folder)
    : TConnection(session), db_(db), owned_(owned), user_(std::move(user)), folder_(std::move(folder)) {}

TSqliteConnection::~TSqliteConnection() {
    if (owned_)
        sqlite3_close_v2(db_);
}

std::unique_ptr<TSqliteConnection> TSqliteConnection::open(TSession& session, const TStrings& params) {
    const QString folder = params.Values(QStringLiteral("SERVER NAME")).trimmed();
    if (folder.isEmpty())
        throw EDatabaseError(QStringLiteral(
            "Unable to connect to the database: the connection parameters name no SERVER NAME"));
    const QDir dir(folder);
    QStringList files;
    if (dir.exists()) {
        for (const QFileInfo& fi : dir.entryInfoList({QStringLiteral("*.db")}, QDir::Files, QDir::Name))
            if (schemaFileName().match(fi.fileName()).hasMatch())
                files.append(fi.absoluteFilePath());
    }
    if (files.isEmpty())
        throw EDatabaseError(
            QStringLiteral("Unable to connect to the database: no database in '%1'").arg(folder));

    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(db);
        throw EDatabaseError(QStringLiteral("Unable to connect to the database: %1")
                                 .arg(QString::fromUtf8(sqlite3_errstr(rc))));
    }
    // A writer holding a schema file locked is waited for from the first
    // statement on, the attaching included.
    sqlite3_busy_timeout(db, 5000);
    std::unique_ptr<TSqliteConnection> conn(new TSqliteConnection(
        session, db, true, params.Values(QStringLiteral("USER NAME")).trimmed().toUpper(),
        dir.absolutePath()));
    for (const QString& file : files) {
        const QString schema = schemaFileName().match(QFileInfo(file).fileName()).captured(1).toUpper();
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = QStringLiteral("ATTACH DATABASE ?1 AS \"%1\"").arg(schema).toUtf8();
        int r = sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        if (r == SQLITE_OK) {
            const QByteArray path = file.toUtf8();
            sqlite3_bind_text(st, 1, path.constData(), static_cast<int>(path.size()), SQLITE_TRANSIENT);
            r = sqlite3_step(st);
        }
        sqlite3_finalize(st);
        if (r != SQLITE_DONE && r != SQLITE_OK)
            ThrowSqliteError(db, r);
    }
    conn->installBuiltins();
    return conn;
}

std::unique_ptr<TSqliteConnection> TSqliteConnection::wrap(TSession& session, sqlite3* native,
                                                           const QString& userName) {
    std::unique_ptr<TSqliteConnection> conn(
        new TSqliteConnection(session, native, false, userName.toUpper(), QString()));
    conn->installBuiltins();
    return conn;
}

void TSqliteConnection::installBuiltins() {
    sqlite3_busy_timeout(db_, 5000);
    execNative(QStringLiteral("PRAGMA case_sensitive_like = ON"));
    execNative(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS DUAL(DUMMY VARCHAR2(1));"
                              "INSERT INTO temp.DUAL SELECT 'X' WHERE NOT EXISTS (SELECT 1 FROM temp.DUAL)"));
    InstallOracleBuiltins(*this);
}

void TSqliteConnection::execNative(const QString& sql) {
    char* err = nullptr;
    const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : sqlite3_errstr(rc));
        sqlite3_free(err);
        throw EDatabaseError(MaskSecrets(msg));
    }
}

void TSqliteConnection::addFunction(const QString& oracleName, int nArgs, Scalar fn) {
    const QString key = oracleName.toUpper();
    const QString name = SqliteRoutineName(oracleName);
    scalars_.push_back(std::make_unique<Scalar>(std::move(fn)));
    auto* binding = new ScalarBinding{this, scalars_.back().get()};
    const int rc = sqlite3_create_function_v2(db_, name.toUtf8().constData(), nArgs, SQLITE_UTF8,
                                              binding, callScalar, nullptr, nullptr, deleteBinding);
    if (rc != SQLITE_OK)
        ThrowSqliteError(db_, rc);
    routines_.insert(key, Routine{RoutineKind::Function, name, nArgs});
}

void TSqliteConnection::addProcedure(const QString& oracleName, int nArgs, Scalar fn) {
    addFunction(oracleName, nArgs, std::move(fn));
    routines_[oracleName.toUpper()].kind = RoutineKind::Procedure;
}

void TSqliteConnection::addTableFunction(const QString& oracleName, const QStringList& columns,
                                         int nArgs, TableFn fn) {
    auto mod = std::make_unique<TableModule>();
    mod->conn = this;
    mod->columns = columns;
    mod->nArgs = nArgs;
    mod->fn = std::move(fn);
    sqlite3_module& m = mod->module;
    m.iVersion = 0;
    m.xCreate = nullptr;  // eponymous only: used as a function, never created
    m.xConnect = tableConnect;
    m.xBestIndex = tableBestIndex;
    m.xDisconnect = tableDisconnect;
    m.xDestroy = tableDisconnect;
    m.xOpen = tableOpen;
    m.xClose = tableClose;
    m.xFilter = tableFilter;
    m.xNext = tableNext;
    m.xEof = tableEof;
    m.xColumn = tableColumn;
    m.xRowid = tableRowid;
    const QString name = SqliteRoutineName(oracleName);
    const int rc = sqlite3_create_module_v2(db_, name.toUtf8().constData(), &mod->module, mod.get(), nullptr);
    if (rc != SQLITE_OK)
        ThrowSqliteError(db_, rc);
    tables_.push_back(std::move(mod));
    routines_.insert(oracleName.toUpper(), Routine{RoutineKind::Table, name, nArgs});
}

const TSqliteConnection::Routine* TSqliteConnection::findRoutine(const QString& oracleName) const {
    auto it = routines_.constFind(oracleName.toUpper());
    return it == routines_.constEnd() ? nullptr : &it.value();
}

std::unique_ptr<TCursor> TSqliteConnection::execute(const QString& sql,
                                                    const QVector<TBoundParam>& params) {
    const AdaptedSql adapted = AdaptOracleSql(sql, [this](const QString& name) -> std::optional<RoutineRef> {
        const Routine* r = findRoutine(name);
        if (!r)
            return std::nullopt;
        const RoutineRef::Kind kind = r->kind == RoutineKind::Table       ? RoutineRef::Table
                                      : r->kind == RoutineKind::Procedure ? RoutineRef::Procedure
                                                                          : RoutineRef::Function;
        return RoutineRef{kind, r->sqliteName};
    });
    // Each name bound once, however often the statement repeats it.
    QVector<const TBoundParam*> byIndex(adapted.paramNames.size(), nullptr);
    for (int i = 0; i < adapted.paramNames.size(); ++i) {
        for (const TBoundParam& p : params)
            if (p.name.compare(adapted.paramNames[i], Qt::CaseInsensitive) == 0)
                byIndex[i] = &p;
    }
    std::unique_ptr<TCursor> cursor;
    for (int s = 0; s < adapted.statements.size(); ++s) {
        const QByteArray text = adapted.statements[s].toUtf8();
        sqlite3_stmt* st = nullptr;
        const int rc = sqlite3_prepare_v2(db_, text.constData(), static_cast<int>(text.size()), &st, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(st);
            ThrowSqliteError(db_, rc);
        }
        if (!st)
            continue;  // only blanks or comments
        const int count = sqlite3_bind_parameter_count(st);
        for (int i = 1; i <= count && i <= byIndex.size(); ++i)
            BindSqliteParam(st, i, byIndex[i - 1]);
        auto c = std::make_unique<SqliteCursor>(db_, st, adapted.quotedNames);
        if (s + 1 < adapted.statements.size()) {
            TRowBuffer scratch(c->columnCount());
            while (c->fetch(scratch))
                scratch.truncateRows(0);
        } else {
            cursor = std::move(c);
        }
    }
    if (!cursor)
        throw EDatabaseError(QStringLiteral("Empty statement"));
    return cursor;
}

} // namespace vorna
