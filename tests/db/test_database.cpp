/*
 * Builds two SQLite files in a temporary folder for the tests to open as schemas. VORNA.db gets a
 * session table and TIPOS, whose row 1 fills every column type and whose row 2 is NULL in all but
 * ID. VORNA_FIS.db gets three EMPRESA rows and NUMEROS holding 1 to 1000.
 */
#include "test_database.h"

#include <sqlite3.h>
#include <stdexcept>

namespace vorna::test {

namespace {
void run(const QString& file, const char* sql) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file.toUtf8().constData(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot create test database");
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    // The error text is copied before sqlite3_free releases it, and the handle is closed before
    // throwing, so a failed script leaves nothing open.
    const std::string msg = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        throw std::runtime_error(msg);
}
} // namespace

TestDatabase::TestDatabase() {
    run(dir_.filePath("VORNA.db"), R"(
        PRAGMA synchronous = OFF;
        CREATE TABLE VORNA_SESSION (NAME VARCHAR2(60), C_VALUE VARCHAR2(200), N_VALUE NUMBER);
        CREATE TABLE TIPOS (
            ID INTEGER, PEQUENO SMALLINT, VALOR NUMBER(15,4), NOME VARCHAR2(40), TEXTO CLOB,
            DIA DATE, MOMENTO DATETIME, FOTO BLOB, FIXO DECIMAL(12,2), HORA TIME);
        INSERT INTO TIPOS VALUES (1, 7, 12.5, 'Picanha', 'linha 1', '2026-03-01', '2026-03-01 14:30:00', x'0102',
                                  1234.56, '08:15:30');
        INSERT INTO TIPOS VALUES (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
    )");
    // The recursive query counts x up from 1 while x < 1000, so NUMEROS ends with exactly 1000
    // rows.
    run(dir_.filePath("VORNA_FIS.db"), R"(
        PRAGMA synchronous = OFF;
        CREATE TABLE EMPRESA (CODIGO_EMPRESA NUMBER, RAZAO_SOCIAL VARCHAR2(60));
        INSERT INTO EMPRESA VALUES (1, 'Frigorífico Alfa Ltda');
        INSERT INTO EMPRESA VALUES (2, 'Distribuidora Beta S/A');
        INSERT INTO EMPRESA VALUES (3, 'Carnes Gama Ltda');
        CREATE TABLE NUMEROS (N INTEGER);
        WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1000)
        INSERT INTO NUMEROS SELECT x FROM c;
    )");
}

} // namespace vorna::test
