#pragma once

// The scan benchmarks' table and the application's side of the scan: an
// ITEM table of four columns (integer, text, number, date) in an SQLite
// file, and every column of every row read through TQuery as the
// application would.

#include "platform/db/query.h"
#include "platform/db/session.h"

#include <QString>
#include <sqlite3.h>
#include <string>

namespace vorna::bench {

constexpr int kItemRows = 100000;

// What a scan adds up; a reference scan computes the same from the same rows.
struct ItemScanSums {
    qint64 sequences = 0;  // sum of SEQUENCIAL
    double prices = 0;     // sum of PRECO
    qsizetype chars = 0;   // characters of DESCRICAO, plus one per ALTERADO that is set
};

// The sum of SEQUENCIAL over the whole table: 1 + 2 + ... + kItemRows.
constexpr qint64 kItemSequenceSum = qint64(kItemRows) * (kItemRows + 1) / 2;

// Creates the ITEM table with kItemRows rows in the SQLite file `path`.
inline void CreateItemTable(const QString& path) {
    sqlite3* raw = nullptr;
    sqlite3_open(path.toUtf8().constData(), &raw);
    const std::string sql =
        "PRAGMA synchronous=OFF;"
        "CREATE TABLE ITEM (SEQUENCIAL INTEGER, DESCRICAO VARCHAR2(60), PRECO NUMBER(15,4),"
        " ALTERADO DATETIME);"
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " +
        std::to_string(kItemRows) +
        ")"
        " INSERT INTO ITEM SELECT x, 'Produto de teste numero ' || x, x * 1.25,"
        " '2026-12-16 08:00:00' FROM c;";
    sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(raw);
}

// Runs `sql` (SEQUENCIAL, DESCRICAO, PRECO, ALTERADO of the items) through
// TQuery on the session's database "Data_Base" and reads every field of
// every row.
inline ItemScanSums ScanItems(TSession& session, const QString& sql) {
    TQuery q(nullptr, &session);
    q.setDatabaseName(QStringLiteral("Data_Base"));
    q.SQL().Add(sql);
    q.Open();
    TField& seq = q.FieldByName(QStringLiteral("SEQUENCIAL"));
    TField& desc = q.FieldByName(QStringLiteral("DESCRICAO"));
    TField& preco = q.FieldByName(QStringLiteral("PRECO"));
    TField& alterado = q.FieldByName(QStringLiteral("ALTERADO"));
    ItemScanSums sums;
    for (; !q.Eof(); q.Next()) {
        sums.sequences += seq.AsInteger();
        sums.chars += desc.AsString().size();
        sums.prices += preco.AsFloat();
        sums.chars += alterado.IsNull() ? 0 : 1;
    }
    return sums;
}

} // namespace vorna::bench
