#include "platform/db/drivers/odbc/odbc_connection.h"

#include "platform/db/database_error.h"
#include "platform/db/drivers/odbc/odbc_cursor.h"
#include "platform/db/drivers/odbc/odbc_statement_cache.h"
#include "platform/db/drivers/odbc/odbc_support.h"
#include "platform/db/drivers/sqlite/dialect_catalogue.h"
#include "platform/db/drivers/sqlite/oracle_adapter.h"
#include "platform/db/drivers/sqlite/oracle_expressions.h"
#include "platform/db/sql_lexer.h"

#include <QHash>

#include <dlfcn.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace vorna {

namespace {

constexpr int kDefaultStatementCache = 128;

// Drivers that read a data source's settings from odbc.ini (the SQLite ODBC
// driver among them) load libodbcinst for each connection and unload it
// when the connection closes. What libodbcinst keeps meanwhile, its cache of
// the settings it was asked for, is lost with it: about 1.6 kB a connection
// by data source name. Loaded here once and never unloaded, the library
// stays, and every connection finds and reuses the cache. Where the library
// is missing the drivers find none either; nothing changes.
void keepOdbcInstLoaded() {
    static const void* const library = ::dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    Q_UNUSED(library);
}

// The SQLite ODBC driver never frees the message sqlite3_load_extension
// gives it when an extension named by LoadExt= refuses to load (the demo
// routines refusing a folder without its schema files): one string a failed
// connection, its leak and not ours. LeakSanitizer's record of where it was
// allocated ends inside SQLite, built without frame pointers, so no
// suppression could name the driver without hiding every leak of SQLite's
// memory, ours included. In the sanitizer build what the driver allocates
// while it connects is therefore left out of the leak check; the extension's
// own loading is checked where it is loaded without the driver (the sqlite3
// shell, the extension's tests).
struct DriverConnecting {
#if defined(__SANITIZE_ADDRESS__)
    __lsan::ScopedDisabler notChecked;
#endif
};

// Frees a statement handle unless it was handed on.
struct StatementHandle {
    SQLHSTMT h = SQL_NULL_HSTMT;
    ~StatementHandle() {
        if (h != SQL_NULL_HSTMT)
            SQLFreeHandle(SQL_HANDLE_STMT, h);
    }
    SQLHSTMT release() {
        SQLHSTMT out = h;
        h = SQL_NULL_HSTMT;
        return out;
    }
};

// A connection-string value in braces when it holds what would end it.
QString connectionValue(const QString& v) {
    if (!v.contains(QLatin1Char(';')) && !v.contains(QLatin1Char('{')) && !v.contains(QLatin1Char('}')) &&
        v.trimmed() == v)
        return v;
    return QLatin1Char('{') + QString(v).replace(QLatin1Char('}'), QLatin1String("}}")) + QLatin1Char('}');
}

} // namespace

TOdbcConnection::TOdbcConnection(TSession& session, void* env, void* dbc, bool owned, QString user)
    : TConnection(session), env_(env), dbc_(dbc), owned_(owned), user_(std::move(user)),
      catalogue_(std::make_unique<TDialectCatalogue>()),
      cache_(std::make_shared<OdbcStatementCache>(kDefaultStatementCache)) {}

TOdbcConnection::~TOdbcConnection() {
    // Kept statements are freed first; a wrapped connection is left with
    // none of ours.
    cache_->clear();
    cache_.reset();
    if (!owned_)
        return;  // a wrapped handle stays as its owner left it
    SQLDisconnect(static_cast<SQLHDBC>(dbc_));
    SQLFreeHandle(SQL_HANDLE_DBC, static_cast<SQLHDBC>(dbc_));
    SQLFreeHandle(SQL_HANDLE_ENV, static_cast<SQLHENV>(env_));
}

std::unique_ptr<TOdbcConnection> TOdbcConnection::open(TSession& session, const TStrings& params) {
    const QString server = params.Values(QStringLiteral("SERVER NAME")).trimmed();
    if (server.isEmpty())
        throw EDatabaseError(QStringLiteral(
            "Unable to connect to the database: the connection parameters name no SERVER NAME"));
    const QString user = params.Values(QStringLiteral("USER NAME")).trimmed();
    const QString password = params.Values(QStringLiteral("PASSWORD"));
    int cacheLimit = kDefaultStatementCache;
    const QString cacheText = params.Values(QStringLiteral("STATEMENT CACHE")).trimmed();
    if (!cacheText.isEmpty()) {
        bool ok = false;
        cacheLimit = cacheText.toInt(&ok);
        if (!ok || cacheLimit < 0)
            throw EDatabaseError(QStringLiteral(
                "Unable to connect to the database: STATEMENT CACHE '%1' is no count of statements").arg(cacheText));
    }

    keepOdbcInstLoaded();
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        throw EDatabaseError(QStringLiteral("Unable to connect to the database: the ODBC driver manager is not available"));
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
        const QString why = OdbcDiagnostics(SQL_HANDLE_ENV, env, false);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        throw EDatabaseError(QStringLiteral("Unable to connect to the database: ") + why);
    }
    SQLRETURN rc;
    {
        [[maybe_unused]] const DriverConnecting connecting;
        if (server.contains(QLatin1Char('='))) {
            QString text = server;
            if (!user.isEmpty())
                text += QStringLiteral(";UID=") + connectionValue(user);
            if (!password.isEmpty())
                text += QStringLiteral(";PWD=") + connectionValue(password);
            std::string utf8 = text.toStdString();
            rc = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(utf8.data()), SQL_NTS, nullptr, 0,
                                  nullptr, SQL_DRIVER_NOPROMPT);
            std::fill(utf8.begin(), utf8.end(), '\0');
        } else {
            std::string dsn = server.toStdString();
            std::string uid = user.toStdString();
            std::string pwd = password.toStdString();
            rc = SQLConnect(dbc, reinterpret_cast<SQLCHAR*>(dsn.data()), SQL_NTS,
                            uid.empty() ? nullptr : reinterpret_cast<SQLCHAR*>(uid.data()), SQL_NTS,
                            pwd.empty() ? nullptr : reinterpret_cast<SQLCHAR*>(pwd.data()), SQL_NTS);
            std::fill(pwd.begin(), pwd.end(), '\0');
        }
    }
    if (!SQL_SUCCEEDED(rc)) {
        const QString why = OdbcDiagnostics(SQL_HANDLE_DBC, dbc, false, password);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        throw EDatabaseError(QStringLiteral("Unable to connect to the database: ") + why);
    }
    std::unique_ptr<TOdbcConnection> conn(new TOdbcConnection(session, env, dbc, true, user.toUpper()));
    conn->setStatementCacheLimit(cacheLimit);
    conn->detectBackEnd();
    return conn;
}

std::unique_ptr<TOdbcConnection> TOdbcConnection::wrap(TSession& session, void* nativeHdbc,
                                                       const QString& userName) {
    if (!nativeHdbc)
        throw EDatabaseError(QStringLiteral("Unable to connect to the database: no ODBC connection handle"));
    std::unique_ptr<TOdbcConnection> conn(
        new TOdbcConnection(session, nullptr, nativeHdbc, false, userName.toUpper()));
    conn->detectBackEnd();
    return conn;
}

int TOdbcConnection::statementCacheLimit() const { return cache_->limit(); }

void TOdbcConnection::setStatementCacheLimit(int limit) { cache_->setLimit(limit); }

void TOdbcConnection::detectBackEnd() {
    char name[256] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(static_cast<SQLHDBC>(dbc_), SQL_DBMS_NAME, name, sizeof name, &length)))
        ThrowOdbcError(SQL_HANDLE_DBC, static_cast<SQLHDBC>(dbc_), false,
                       QStringLiteral("Unable to connect to the database: "));
    dbms_ = QString::fromUtf8(name, std::min<int>(length, static_cast<int>(sizeof name) - 1));
    sqlite_ = dbms_.startsWith(QLatin1String("SQLite"), Qt::CaseInsensitive);
    reloadDialectCatalogue();
}

void TOdbcConnection::forgetSchema() {
    declaredTypes_.clear();
    declaredByStatement_.clear();
}

void TOdbcConnection::reloadDialectCatalogue() {
    cache_->clear();
    forgetSchema();
    declaresTypes_ = false;
    *catalogue_ = TDialectCatalogue{};
    if (!sqlite_)
        return;
    StatementHandle st;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(dbc_), &st.h)))
        ThrowOdbcError(SQL_HANDLE_DBC, static_cast<SQLHDBC>(dbc_), true);
    QByteArray sql = QByteArrayLiteral("SELECT ") + TDialectCatalogue::functionName() + QByteArrayLiteral("()");
    static const QString prefix = QStringLiteral("Unable to connect to the database: ");
    if (!SQL_SUCCEEDED(SQLExecDirect(st.h, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS))) {
        // Without the function the back end offers no routines and no
        // session-private tables: plain tables only. A function that fails
        // tells why the back end is not usable.
        const QString why = OdbcDiagnostics(SQL_HANDLE_STMT, st.h, true);
        if (why.contains(QLatin1String("no such function")))
            return;
        throw EDatabaseError(prefix + why);
    }
    try {
        OdbcCursor cursor(st.release(), nullptr, true, {}, {});
        TRowBuffer rows(cursor.columnCount());
        if (cursor.columnCount() == 1 && cursor.fetch(rows) && !rows.isNull(0, 0))
            *catalogue_ = TDialectCatalogue::parse(rows.text(0, 0));
        // A back end that publishes its catalogue tells declared types too.
        declaresTypes_ = true;
    } catch (const EDatabaseError& e) {
        throw EDatabaseError(prefix + e.message());
    }
}

std::shared_ptr<const TOdbcPrepared> TOdbcConnection::prepare(const QString& sql) {
    auto p = std::make_shared<TOdbcPrepared>();
    if (sqlite_) {
        AdaptedSql adapted = AdaptOracleSql(sql, catalogue_->routineLookup(), catalogue_->sessionTableLookup());
        // A back end with the embedded driver's builtins (it publishes its
        // catalogue) computes expressions as the server does; a plain one
        // lacks the operators they become.
        if (declaresTypes_)
            TranslateOracleExpressions(adapted);
        p->paramNames = adapted.paramNames;
        p->quotedNames = adapted.quotedNames;
        p->procedural = adapted.procedural;
        for (const QString& text : adapted.statements) {
            // The engine would run the first statement only; what follows
            // it would silently never run.
            const std::vector<SqlToken> tokens = TokenizeSql(text);
            for (size_t i = 0; i < tokens.size(); ++i) {
                if (tokens[i].kind != SqlToken::Symbol || tokens[i].text != QLatin1String(";"))
                    continue;
                QString rest;
                for (size_t j = i + 1; j < tokens.size(); ++j)
                    rest += tokens[j].text;
                if (!IsBlankSql(rest))
                    throw TextAfterStatementError(rest);
                break;
            }
            if (!IsBlankSql(text))
                p->statements.push_back(NumberedToOdbcMarkers(text));
        }
    } else {
        for (const SqlToken& t : TokenizeSql(sql))
            if (t.kind == SqlToken::QuotedName)
                p->quotedNames.insert(t.text.mid(1, t.text.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\"")));
        if (!IsBlankSql(sql))
            p->statements.push_back(NamedToOdbcMarkers(sql, p->paramNames));
    }
    // What changes the schema changes the declared types; told once here,
    // not on every run of a kept statement.
    for (const SqlToken& t : TokenizeSql(sql)) {
        if (t.kind == SqlToken::Space || t.kind == SqlToken::Comment)
            continue;
        p->changesSchema = t.kind == SqlToken::Word &&
                           (t.text.compare(QLatin1String("CREATE"), Qt::CaseInsensitive) == 0 ||
                            t.text.compare(QLatin1String("ALTER"), Qt::CaseInsensitive) == 0 ||
                            t.text.compare(QLatin1String("DROP"), Qt::CaseInsensitive) == 0);
        break;
    }
    // Blocks and SET ROLE are not kept: they run seldom, a block may be
    // large, and SET ROLE carries a password that should not outlive its
    // statement.
    if (!p->procedural)
        cache_->insert(sql, p);
    return p;
}

std::unique_ptr<TCursor> TOdbcConnection::execute(const QString& sql, const QVector<TBoundParam>& params) {
    OdbcStatementCache::Lookup cached = cache_->take(sql);
    // A handle handed out is the caller's until the cursor gives it back.
    StatementHandle st;
    st.h = cached.statement;
    const std::shared_ptr<const TOdbcPrepared> p = cached.prepared ? cached.prepared : prepare(sql);
    if (p->statements.empty())
        throw EDatabaseError(QStringLiteral("Empty statement"));
    if (p->procedural)
        return runProcedural(*p, params);
    // Each name bound once, however often the statement repeats it; a later
    // parameter of the same name wins.
    std::vector<const TBoundParam*> byIndex(static_cast<size_t>(p->paramNames.size()), nullptr);
    for (int i = 0; i < p->paramNames.size(); ++i)
        for (const TBoundParam& b : params)
            if (b.name.compare(p->paramNames[i], Qt::CaseInsensitive) == 0)
                byIndex[static_cast<size_t>(i)] = &b;
    const TOdbcStatementText& text = p->statements.front();
    if (st.h == SQL_NULL_HSTMT) {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(dbc_), &st.h)))
            ThrowOdbcError(SQL_HANDLE_DBC, static_cast<SQLHDBC>(dbc_), sqlite_);
        if (!SQL_SUCCEEDED(SQLPrepare(st.h, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.utf8.c_str())),
                                      static_cast<SQLINTEGER>(text.utf8.size()))))
            ThrowOdbcError(SQL_HANDLE_STMT, st.h, sqlite_);
    }
    auto buffers = std::make_unique<TOdbcParamBuffers>();
    buffers->bind(st.h, text, byIndex, sqlite_);
    const SQLRETURN rc = SQLExecute(st.h);
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
        ThrowOdbcError(SQL_HANDLE_STMT, st.h, sqlite_);
    if (p->changesSchema)
        forgetSchema();
    OdbcCursor::DeclaredType declared;
    const QList<std::optional<QByteArray>>* types = nullptr;
    if (sqlite_) {
        declared = [this](const QString& catalog, const QString& table, const QString& column,
                          const QByteArray& typeName) { return declaredType(catalog, table, column, typeName); };
        types = declaredTypesOf(text.utf8);
    }
    return std::make_unique<OdbcCursor>(st.release(), std::move(buffers), sqlite_, p->quotedNames, declared, types,
                                        OdbcStatementLease{cache_, sql});
}

const QList<std::optional<QByteArray>>* TOdbcConnection::declaredTypesOf(const std::string& statement) {
    if (!declaresTypes_)
        return nullptr;
    const QByteArray key = QByteArray::fromStdString(statement);
    auto it = declaredByStatement_.constFind(key);
    if (it != declaredByStatement_.constEnd())
        return &it.value();
    StatementHandle st;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(dbc_), &st.h)))
        return nullptr;
    TOdbcStatementText text;
    text.utf8 = (QByteArrayLiteral("SELECT ") + TDialectCatalogue::declaredTypesFunctionName() +
                 QByteArrayLiteral("(?)")).toStdString();
    text.markers = {0};
    const TBoundParam value{QStringLiteral("sql"), TFieldType::ftString, QString::fromStdString(statement)};
    auto buffers = std::make_unique<TOdbcParamBuffers>();
    buffers->bind(st.h, text, {&value}, true);
    if (!SQL_SUCCEEDED(SQLExecDirect(st.h, reinterpret_cast<SQLCHAR*>(text.utf8.data()), SQL_NTS)))
        return nullptr;
    try {
        OdbcCursor cursor(st.release(), std::move(buffers), true, {}, {});
        TRowBuffer rows(cursor.columnCount());
        if (cursor.columnCount() != 1 || !cursor.fetch(rows) || rows.isNull(0, 0))
            return nullptr;
        // Texts made up on the fly (values written into them) would pile up.
        if (declaredByStatement_.size() >= 4096)
            declaredByStatement_.clear();
        return &declaredByStatement_.insert(key, TDialectCatalogue::parseDeclaredTypes(rows.bytes(0, 0))).value();
    } catch (const EDatabaseError&) {
        return nullptr;  // the driver's own metadata then
    }
}

QByteArray TOdbcConnection::declaredType(const QString& catalog, const QString& table, const QString& column,
                                         const QByteArray& typeName) {
    const QString key = catalog + QLatin1Char('\x1f') + table + QLatin1Char('\x1f') + column;
    auto it = declaredTypes_.constFind(key);
    if (it != declaredTypes_.constEnd())
        return it.value();
    QByteArray out = typeName;
    StatementHandle st;
    if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(dbc_), &st.h))) {
        TOdbcStatementText text;
        text.utf8 = "SELECT type FROM pragma_table_info(?, ?) WHERE name = ?";
        text.markers = {0, 1, 2};
        const TBoundParam values[3] = {{QStringLiteral("t"), TFieldType::ftString, table},
                                       {QStringLiteral("s"), TFieldType::ftString, catalog.isEmpty() ? QStringLiteral("main") : catalog},
                                       {QStringLiteral("c"), TFieldType::ftString, column}};
        auto buffers = std::make_unique<TOdbcParamBuffers>();
        buffers->bind(st.h, text, {&values[0], &values[1], &values[2]}, true);
        if (SQL_SUCCEEDED(SQLExecDirect(st.h, reinterpret_cast<SQLCHAR*>(text.utf8.data()), SQL_NTS))) {
            OdbcCursor cursor(st.release(), std::move(buffers), true, {}, {});
            TRowBuffer rows(cursor.columnCount());
            if (cursor.columnCount() == 1 && cursor.fetch(rows) && !rows.isNull(0, 0))
                out = rows.bytes(0, 0);
        }
    }
    declaredTypes_.insert(key, out);
    return out;
}

void TOdbcConnection::execDirect(const QString& sql) {
    StatementHandle st;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(dbc_), &st.h)))
        ThrowOdbcError(SQL_HANDLE_DBC, static_cast<SQLHDBC>(dbc_), sqlite_);
    std::string utf8 = sql.toStdString();
    const SQLRETURN rc = SQLExecDirect(st.h, reinterpret_cast<SQLCHAR*>(utf8.data()), SQL_NTS);
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
        ThrowOdbcError(SQL_HANDLE_STMT, st.h, sqlite_);
}

qint64 TOdbcConnection::totalChanges() {
    StatementHandle st;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(dbc_), &st.h)))
        ThrowOdbcError(SQL_HANDLE_DBC, static_cast<SQLHDBC>(dbc_), sqlite_);
    qint64 changes = 0;
    firstValue("SELECT total_changes()", [&](const TRowBuffer& rows) {
        if (rows.kind(0, 0) == TRowBuffer::Kind::Integer)
            changes = rows.integer(0, 0);
    });
    return changes;
}

void TOdbcConnection::firstValue(const char* sql, const std::function<void(const TRowBuffer&)>& take) {
    StatementHandle st;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(dbc_), &st.h)))
        ThrowOdbcError(SQL_HANDLE_DBC, static_cast<SQLHDBC>(dbc_), sqlite_);
    std::string text(sql);
    if (!SQL_SUCCEEDED(SQLExecDirect(st.h, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS)))
        ThrowOdbcError(SQL_HANDLE_STMT, st.h, sqlite_);
    OdbcCursor cursor(st.release(), nullptr, true, {}, {});
    TRowBuffer rows(cursor.columnCount());
    if (cursor.columnCount() == 1 && cursor.fetch(rows) && !rows.isNull(0, 0))
        take(rows);
}

QString TOdbcConnection::sqliteMainFile() {
    if (!sqlite_)
        return QString();
    // Straight to the engine: the adapter has no business with a pragma.
    QString file;
    firstValue("SELECT file FROM pragma_database_list WHERE name = 'main'",
               [&](const TRowBuffer& rows) { file = rows.text(0, 0); });
    return file;
}

namespace {

// What a block leaves: no rows, only the number of rows it changed.
class OdbcDoneCursor : public TCursor {
public:
    explicit OdbcDoneCursor(qint64 changes) : changes_(changes) {}
    int columnCount() const override { return 0; }
    const TColumnInfo& column(int i) const override {
        throw EDatabaseError(QStringLiteral("Field index out of range: %1").arg(i));
    }
    bool fetch(TRowBuffer&) override { return false; }
    qint64 rowsAffected() const override { return changes_; }

private:
    qint64 changes_;
};

} // namespace

std::unique_ptr<TCursor> TOdbcConnection::runProcedural(const TOdbcPrepared& p, const QVector<TBoundParam>& params) {
    std::vector<const TBoundParam*> byIndex(static_cast<size_t>(p.paramNames.size()), nullptr);
    for (int i = 0; i < p.paramNames.size(); ++i)
        for (const TBoundParam& b : params)
            if (b.name.compare(p.paramNames[i], Qt::CaseInsensitive) == 0)
                byIndex[static_cast<size_t>(i)] = &b;
    const qint64 before = totalChanges();
    execDirect(QStringLiteral("SAVEPOINT vorna_block"));
    try {
        for (const TOdbcStatementText& text : p.statements) {
            StatementHandle st;
            if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(dbc_), &st.h)))
                ThrowOdbcError(SQL_HANDLE_DBC, static_cast<SQLHDBC>(dbc_), sqlite_);
            TOdbcParamBuffers buffers;
            buffers.bind(st.h, text, byIndex, sqlite_);
            const SQLRETURN rc = SQLExecDirect(st.h, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.utf8.c_str())),
                                               static_cast<SQLINTEGER>(text.utf8.size()));
            if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
                ThrowOdbcError(SQL_HANDLE_STMT, st.h, sqlite_);
            // Every row is stepped through, so that every call runs.
            SQLSMALLINT cols = 0;
            if (!SQL_SUCCEEDED(SQLNumResultCols(st.h, &cols)))
                ThrowOdbcError(SQL_HANDLE_STMT, st.h, sqlite_);
            if (cols == 0)
                continue;
            SQLRETURN f;
            while (SQL_SUCCEEDED(f = SQLFetch(st.h))) {
            }
            if (f != SQL_NO_DATA)
                ThrowOdbcError(SQL_HANDLE_STMT, st.h, sqlite_);
        }
        execDirect(QStringLiteral("RELEASE vorna_block"));
    } catch (...) {
        // The block leaves nothing behind. The engine may have ended the
        // transaction itself already; the block's own error is the one told.
        try {
            execDirect(QStringLiteral("ROLLBACK TO vorna_block"));
            execDirect(QStringLiteral("RELEASE vorna_block"));
        } catch (...) {
        }
        throw;
    }
    return std::make_unique<OdbcDoneCursor>(totalChanges() - before);
}

} // namespace vorna
