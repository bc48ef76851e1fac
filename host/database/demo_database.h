#pragma once

#include <QString>
#include <QStringList>

struct sqlite3;

namespace vorna {
class TSession;
class TSqliteConnection;
} // namespace vorna

namespace vorna::demo {

// The embedded demo database: a folder holding one SQLite file per Oracle
// schema of the host ("VORNA.db", "VORNA_FIS.db", ...), with the schema, a
// deterministic seed of a meat-packing distributor and the server routines
// the plug-in calls. See host/database/README.md for what the data holds.

// The schemas, in the order their files are created.
const QStringList& demoSchemas();
// "<folder>/<SCHEMA>.db".
QString demoSchemaFile(const QString& folder, const QString& schema);

// Creates the folder (if needed) and the six schema files with their schema
// and seed. The role password protects the role VORNA_USER (only a salted
// hash is stored). Refuses with vorna::Exception when any schema file
// already exists and `overwrite` is false (naming "vorna-host init --force"
// when they are no whole database); with `overwrite` it replaces the schema
// files and touches nothing else in the folder. An empty password is
// refused. The new set is built apart and takes the old one's place in one
// step (schema_set_switch.h): a failure or a kill at any point leaves either
// the whole database that was there (or none) or the whole new one.
// `catalogueProducts` adds that many products of the large catalogue
// (demo_catalogue.h) after the demo's own rows, in the same transaction.
void createDemoDatabase(const QString& folder, const QString& rolePassword, bool overwrite,
                        int catalogueProducts = 0);

// True when every schema file exists in the folder and all of them come
// from one finished creation. Settles the folder first.
bool demoDatabaseExists(const QString& folder);
// Finishes or tidies up what a killed creation left in or beside the folder
// (settleFileSet); every opening of the folder does this first.
void settleDemoFolder(const QString& folder);
// Throws vorna::Exception, naming "vorna-host init --force", when the demo
// schemas a connection attached do not come from one finished creation (a
// creation that was interrupted, files of two creations mixed); a
// connection without demo schemas passes.
void requireCompleteDemoDatabase(vorna::TSqliteConnection& connection);
// The same on a native connection (the demo routines' SQLite extension
// checks it before it wraps the connection).
void requireCompleteDemoDatabase(sqlite3* native);

// Where the host keeps the demo database unless told otherwise: the
// application's local data folder, or ~/.local/share/vorna-demo.
QString defaultDemoFolder();

// The role that "SET ROLE ... IDENTIFIED BY" enables.
QString demoRoleName();
// The database user the demo host connects as; it may see companies 1 to 4.
QString demoUserName();

// Registers the server routines (PKG_VORNA, PERMISSAO_EMPRESA, PKG_ERRO,
// the inconsistency package, the stock table function, SET_NLS_PARAMETERS,
// SYS.SET_ROLE and the accounting-posting simulation) on a connection.
void installServerRoutines(vorna::TSqliteConnection& connection);
// Installs them into every SQLite connection the session opens from now on;
// returns the hook id for TSession::removeConnectionHook.
int installServerRoutinesHook(vorna::TSession& session);

// Statements of the host's invoice-mirror form over the demo schema, by
// section name of invoice_queries.sql ("IMPRIME_NOTA", "ITEM_NOTA_METODOC",
// "ITEM_NOTA_SERVICO", "OBSERVACAO_METODOC", "OBSERVACAO_MARCHANT",
// "VERIFICA_MARCHANT", "VERIFICA_DISTRIBUICAO", "PARAMETROS", "FRETE",
// "PESO_NOTA", "PESQUISA_EMPRESA", "RESUMO", "NOTAS"), line by line; empty
// for an unknown name.
QStringList invoiceQuery(const QString& name);
QStringList invoiceQueryNames();

} // namespace vorna::demo
