#include "host/database/demo_database.h"

#include "host/database/demo_catalogue.h"
#include "host/database/demo_seed.h"
#include "host/database/native_statement.h"
#include "host/database/schema_set_switch.h"
#include "platform/core/exception.h"
#include "platform/db/database_error.h"
#include "platform/db/drivers/sqlite/sqlite_connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <limits>
#include <memory>
#include <sqlite3.h>
#include <vector>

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

// The file names of the schema files in their folder.
QStringList schemaFileNames()
{
    QStringList names;
    for (const QString& schema : demoSchemas())
        names << schema + QStringLiteral(".db");
    return names;
}

// Every schema file of one creation carries the same build mark in its
// header (SQLite's user version), written as the very last step of the
// build: a file whose build never finished carries none, and files of two
// different creations carry different marks.
int newBuildMark()
{
    return static_cast<int>(QRandomGenerator::system()->bounded(1, std::numeric_limits<int>::max()));
}

Exception databaseInUse(const QString& folder, const QString& file)
{
    return Exception(QStringLiteral("O banco de demonstração em %1 está em uso por outro programa, que "
                                    "mantém %2 bloqueado; nada foi alterado. Tente de novo quando ele o "
                                    "liberar.")
                         .arg(QDir::toNativeSeparators(QDir(folder).absolutePath()), file));
}

// The build mark in the header of an attached schema ("main" for a file
// opened on its own). A file another program keeps locked beyond the busy
// timeout is in use, not unfinished: that raises databaseInUse, and never
// reads as a missing mark, which would call a whole database broken.
// Other failures raise EDatabaseError.
int readBuildMark(sqlite3* db, const QString& schema, const QString& folder, const QString& file)
{
    const QByteArray sql = QStringLiteral("PRAGMA \"%1\".user_version").arg(schema).toUtf8();
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.constData(), static_cast<int>(sql.size()), &st, nullptr);
    int mark = 0;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW)
            mark = sqlite3_column_int(st, 0);
    }
    const QString error = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(st);
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
        throw databaseInUse(folder, file);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE && rc != SQLITE_OK)
        throw EDatabaseError(QString::fromUtf8(sql) + QStringLiteral(": ") + error);
    return mark;
}

// The build mark of a schema file; 0 for a file that is not there, is no
// database, or was never finished.
int buildMarkOf(const QString& folder, const QString& schema)
{
    const QString path = demoSchemaFile(folder, schema);
    if (!QFileInfo(path).isFile())
        return 0;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> owner(db, sqlite3_close);
    if (rc != SQLITE_OK)
        return 0;
    // As long as the driver waits for a lock.
    sqlite3_busy_timeout(db, 5000);
    try {
        return readBuildMark(db, QStringLiteral("main"), folder, schema + QStringLiteral(".db"));
    } catch (const EDatabaseError&) {
        return 0;  // not a database at all
    }
}

// The schema files whose marks are not those of one finished creation: the
// unmarked ones, and the ones whose mark differs from the mark most of them
// carry. Empty when they all belong together.
QStringList strayFiles(const QList<std::pair<QString, int>>& marks)
{
    QMap<int, int> count;
    for (const auto& [file, mark] : marks)
        if (mark != 0)
            ++count[mark];
    int common = 0;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        if (common == 0 || it.value() > count.value(common))
            common = it.key();
    QStringList stray;
    for (const auto& [file, mark] : marks)
        if (mark == 0 || mark != common)
            stray << file;
    return stray;
}

// The schema files of the folder that are missing or stray.
QStringList strayFilesIn(const QString& folder)
{
    QList<std::pair<QString, int>> marks;
    for (const QString& schema : demoSchemas())
        marks.append({schema + QStringLiteral(".db"), buildMarkOf(folder, schema)});
    return strayFiles(marks);
}

Exception incompleteDatabase(const QString& folder, const QStringList& files)
{
    return Exception(QStringLiteral("O banco de demonstração em %1 não está inteiro (%2): sua criação foi "
                                    "interrompida, ou os arquivos vêm de criações diferentes ou de uma versão "
                                    "anterior. Recrie-o com \"vorna-host init --force\".")
                         .arg(QDir::toNativeSeparators(QDir(folder).absolutePath()), files.join(u", ")));
}

QString sqlLiteral(const QString& text)
{
    QString quoted = text;
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}

// Builds the schema files at the given paths (one per schema, in the order
// of demoSchemas()) and marks them as one finished creation.
void buildDatabase(const QStringList& files, const QString& rolePassword, int catalogueProducts)
{
    const QStringList& schemas = demoSchemas();
    for (qsizetype i = 0; i < schemas.size(); ++i) {
        TRawDatabase db(files.at(i));
        // A file that is still being built needs no syncing: it is synced
        // once whole, before it takes the schema file's place.
        execNativeScript(db.get(), QStringLiteral("PRAGMA synchronous = OFF; BEGIN"));
        execNativeScript(db.get(), readResource(QStringLiteral(":/vorna-demo/sql/")
                                                + schemas.at(i).toLower() + QStringLiteral(".sql")));
        execNativeScript(db.get(), QStringLiteral("COMMIT"));
    }
    // One connection with every schema attached under its name, as the
    // driver will see them, and the whole seed in one transaction.
    TRawDatabase db(QStringLiteral(":memory:"));
    for (qsizetype i = 0; i < schemas.size(); ++i) {
        execNativeScript(db.get(), QStringLiteral("ATTACH DATABASE %1 AS %2")
                                       .arg(sqlLiteral(files.at(i)), schemas.at(i)));
        execNativeScript(db.get(), QStringLiteral("PRAGMA %1.journal_mode = MEMORY; "
                                                  "PRAGMA %1.synchronous = OFF").arg(schemas.at(i)));
    }
    execNativeScript(db.get(), QStringLiteral("BEGIN"));
    seedDemoDatabase(db.get(), rolePassword);
    seedCatalogue(db.get(), catalogueProducts);
    execNativeScript(db.get(), QStringLiteral("COMMIT"));
    const int mark = newBuildMark();
    for (const QString& schema : schemas)
        execNativeScript(db.get(), QStringLiteral("PRAGMA %1.user_version = %2").arg(schema).arg(mark));
}

} // namespace

void settleDemoFolder(const QString& folder)
{
    settleFileSet(folder, schemaFileNames());
}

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
    settleDemoFolder(folder);
    QStringList existing;
    for (const QString& schema : demoSchemas()) {
        if (QFileInfo::exists(demoSchemaFile(folder, schema)))
            existing << schema + QStringLiteral(".db");
    }
    if (!existing.isEmpty() && !overwrite) {
        if (const QStringList stray = strayFilesIn(folder); !stray.isEmpty())
            throw incompleteDatabase(folder, stray);
        throw Exception(QStringLiteral("Já existe um banco de demonstração em %1 (%2); "
                                       "nada foi alterado.")
                            .arg(QDir::toNativeSeparators(folder), existing.join(u", ")));
    }
    // The new set is built apart and put in the old one's place in one step
    // (schema_set_switch.h): a failure (a full disk) or a kill at any point
    // leaves either the whole database that was there or the whole new one.
    try {
        switchFileSet(folder, schemaFileNames(), [&](const QStringList& paths) {
            buildDatabase(paths, rolePassword, catalogueProducts);
        });
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Não foi possível criar o banco de demonstração em %1: %2. %3")
                            .arg(QDir::toNativeSeparators(QDir(folder).absolutePath()), e.message(),
                                 existing.isEmpty() ? QStringLiteral("Nenhum arquivo foi criado.")
                                                    : QStringLiteral("O banco que havia ficou como estava.")));
    }
}

bool demoDatabaseExists(const QString& folder)
{
    settleDemoFolder(folder);
    return strayFilesIn(folder).isEmpty();
}

void requireCompleteDemoDatabase(TSqliteConnection& connection)
{
    requireCompleteDemoDatabase(connection.native());
}

void requireCompleteDemoDatabase(sqlite3* native)
{
    // The demo schemas this connection attached, with their files.
    QMap<QString, QString> attached;
    {
        TNativeStatement list(native, QStringLiteral("PRAGMA database_list"));
        while (list.step())
            attached.insert(list.value(1).toString().toUpper(), list.value(2).toString());
    }
    QList<std::pair<QString, int>> marks;
    QString folder;
    for (const QString& schema : demoSchemas()) {
        if (!attached.contains(schema))
            continue;
        folder = QFileInfo(attached.value(schema)).absolutePath();
        const QString file = schema + QStringLiteral(".db");
        marks.append({file, readBuildMark(native, schema, folder, file)});
    }
    if (marks.isEmpty())
        return;  // not the demo database
    const QStringList stray = strayFiles(marks);
    if (stray.isEmpty())
        return;
    // A connection opened by another program (an ODBC source) may find a
    // replacement a killed init left half done; settling the folder now
    // finishes it for the next opening, not for the files already open.
    settleDemoFolder(folder);
    if (strayFilesIn(folder).isEmpty())
        throw Exception(QStringLiteral("O banco de demonstração em %1 estava sendo substituído por uma criação "
                                       "interrompida, que acaba de ser concluída; abra-o de novo.")
                            .arg(QDir::toNativeSeparators(QDir(folder).absolutePath())));
    throw incompleteDatabase(folder, stray);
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
