#include "host/database/demo_database.h"

#include "host/database/demo_catalogue.h"
#include "host/database/demo_seed.h"
#include "host/database/native_statement.h"
#include "platform/core/exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStandardPaths>
#include <sqlite3.h>

// Resources of a static library are registered by hand: nothing else would
// pull their object file into the program.
static void initDemoResources()
{
    Q_INIT_RESOURCE(demo_database);
}

namespace vorna::demo {

namespace {

QString readResource(const QString& path)
{
    initDemoResources();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Recurso do banco de demonstração ausente: ") + path);
    return QString::fromUtf8(file.readAll());
}

// Owns a raw connection for the time of the creation.
class TRawDatabase {
public:
    explicit TRawDatabase(const QString& path)
    {
        const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db_,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) {
            const QString text = QString::fromUtf8(db_ ? sqlite3_errmsg(db_) : "out of memory");
            sqlite3_close(db_);
            throw Exception(QStringLiteral("Não foi possível criar ") + path + QStringLiteral(": ")
                            + text);
        }
    }
    ~TRawDatabase() { sqlite3_close(db_); }
    TRawDatabase(const TRawDatabase&) = delete;
    TRawDatabase& operator=(const TRawDatabase&) = delete;
    sqlite3* get() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

void removeSchemaFiles(const QString& folder)
{
    for (const QString& schema : demoSchemas()) {
        const QString file = demoSchemaFile(folder, schema);
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(file + QLatin1String(suffix));
    }
}

QString sqlLiteral(const QString& text)
{
    QString quoted = text;
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}

void buildDatabase(const QString& folder, const QString& rolePassword, int catalogueProducts)
{
    for (const QString& schema : demoSchemas()) {
        TRawDatabase db(demoSchemaFile(folder, schema));
        // A file that is still being built needs no syncing: a failure
        // removes it anyway.
        execNativeScript(db.get(), QStringLiteral("PRAGMA synchronous = OFF; BEGIN"));
        execNativeScript(db.get(), readResource(QStringLiteral(":/vorna-demo/sql/")
                                                + schema.toLower() + QStringLiteral(".sql")));
        execNativeScript(db.get(), QStringLiteral("COMMIT"));
    }
    // One connection with every schema attached under its name, as the
    // driver will see them, and the whole seed in one transaction.
    TRawDatabase db(QStringLiteral(":memory:"));
    for (const QString& schema : demoSchemas()) {
        execNativeScript(db.get(), QStringLiteral("ATTACH DATABASE %1 AS %2")
                                       .arg(sqlLiteral(demoSchemaFile(folder, schema)), schema));
        execNativeScript(db.get(), QStringLiteral("PRAGMA %1.journal_mode = MEMORY; "
                                                  "PRAGMA %1.synchronous = OFF").arg(schema));
    }
    execNativeScript(db.get(), QStringLiteral("BEGIN"));
    seedDemoDatabase(db.get(), rolePassword);
    seedCatalogue(db.get(), catalogueProducts);
    execNativeScript(db.get(), QStringLiteral("COMMIT"));
}

} // namespace

const QStringList& demoSchemas()
{
    static const QStringList schemas = {
        QStringLiteral("VORNA"),     QStringLiteral("VORNA_FIS"), QStringLiteral("VORNA_VEN"),
        QStringLiteral("VORNA_MAT"), QStringLiteral("VORNA_PCP"), QStringLiteral("VORNA_RH"),
    };
    return schemas;
}

QString demoSchemaFile(const QString& folder, const QString& schema)
{
    return QDir(folder).filePath(schema + QStringLiteral(".db"));
}

void createDemoDatabase(const QString& folder, const QString& rolePassword, bool overwrite,
                        int catalogueProducts)
{
    if (rolePassword.isEmpty())
        throw Exception(QStringLiteral("A senha do papel %1 não foi informada; o banco de "
                                       "demonstração não foi criado.").arg(demoRoleName()));
    if (catalogueProducts < 0)
        throw Exception(QStringLiteral("Número de produtos do catálogo inválido: %1")
                            .arg(catalogueProducts));
    if (!QDir().mkpath(folder))
        throw Exception(QStringLiteral("Não foi possível criar a pasta ") + folder);
    QStringList existing;
    for (const QString& schema : demoSchemas()) {
        if (QFileInfo::exists(demoSchemaFile(folder, schema)))
            existing << schema + QStringLiteral(".db");
    }
    if (!existing.isEmpty()) {
        if (!overwrite)
            throw Exception(QStringLiteral("Já existe um banco de demonstração em %1 (%2); "
                                           "nada foi alterado.")
                                .arg(QDir::toNativeSeparators(folder), existing.join(u", ")));
        removeSchemaFiles(folder);
    }
    try {
        buildDatabase(folder, rolePassword, catalogueProducts);
    } catch (...) {
        removeSchemaFiles(folder);
        throw;
    }
}

bool demoDatabaseExists(const QString& folder)
{
    for (const QString& schema : demoSchemas()) {
        if (!QFileInfo(demoSchemaFile(folder, schema)).isFile())
            return false;
    }
    return true;
}

QString defaultDemoFolder()
{
    const QString location = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (location.isEmpty() || QCoreApplication::applicationName().isEmpty())
        return QDir::home().filePath(QStringLiteral(".local/share/vorna-demo"));
    return QDir(location).filePath(QStringLiteral("demo-db"));
}

QString demoRoleName()
{
    return QStringLiteral("VORNA_USER");
}

QString demoUserName()
{
    return QStringLiteral("DEMO");
}

namespace {

// Sections of invoice_queries.sql: "--@ NAME" opens one.
const QMap<QString, QStringList>& invoiceQueries()
{
    static const QMap<QString, QStringList> queries = [] {
        QMap<QString, QStringList> map;
        QString current;
        const QStringList lines =
            readResource(QStringLiteral(":/vorna-demo/sql/invoice_queries.sql")).split(u'\n');
        for (const QString& line : lines) {
            if (line.startsWith(QLatin1String("--@"))) {
                current = line.mid(3).trimmed();
                map.insert(current, {});
            } else if (!current.isEmpty() && !line.trimmed().isEmpty()) {
                map[current].append(line);
            }
        }
        return map;
    }();
    return queries;
}

} // namespace

QStringList invoiceQuery(const QString& name)
{
    return invoiceQueries().value(name);
}

QStringList invoiceQueryNames()
{
    return invoiceQueries().keys();
}

} // namespace vorna::demo
