// Opens and scans 100,000 rows through TQuery and through the engine's own
// API, reading every column of every row as the application would, and
// reports how much the data-access layer costs on top of the engine.
//
// Like for like: the reference opens its connection as the platform's
// driver does (an in-memory main database without per-call mutexes, the
// schema file attached under its schema's name) and reads the same
// schema-qualified table; a connection in the library's default serialized
// mode would pay a lock and an unlock around every call the platform does
// not pay.

#include "platform/db/database.h"
#include "platform/db/session.h"
#include "bench/support/item_scan.h"
#include "bench/support/paired_main.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sqlite3.h>
#include <string>

namespace {

constexpr int kRows = vorna::bench::kItemRows;

struct Fixture {
    QTemporaryDir dir;
    vorna::TSession session{QStringLiteral("Bench")};
    vorna::TDatabase db{nullptr, &session};

    Fixture() {
        vorna::bench::CreateItemTable(dir.filePath("VORNA_VEN.db"));
        db.setDatabaseName(QStringLiteral("Data_Base"));
        db.setHandle(session.openConnection(QStringLiteral("SQLITE"),
                                            vorna::TStrings{QStringLiteral("SERVER NAME=") + dir.path()}));
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_TQueryScan(benchmark::State& state) {
    Fixture& f = fixture();
    vorna::bench::CountInstructions count(state);
    for (auto _ : state) {
        vorna::bench::ItemScanSums sums = vorna::bench::ScanItems(
            f.session, QStringLiteral("select SEQUENCIAL, DESCRICAO, PRECO, ALTERADO from vorna_ven.item"));
        if (sums.sequences != vorna::bench::kItemSequenceSum)
            state.SkipWithError("wrong rows");
        benchmark::DoNotOptimize(sums.prices);
        benchmark::DoNotOptimize(sums.chars);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_RawSqliteScan(benchmark::State& state) {
    Fixture& f = fixture();
    sqlite3* raw = nullptr;
    // The flags and the layout of the platform's own connection.
    sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    const std::string attach = "ATTACH DATABASE '" + f.dir.filePath(QStringLiteral("VORNA_VEN.db")).toStdString() +
                               "' AS \"VORNA_VEN\"";
    if (sqlite3_exec(raw, attach.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        state.SkipWithError("cannot attach the schema file");
    vorna::bench::CountInstructions count(state);
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(raw, "select SEQUENCIAL, DESCRICAO, PRECO, ALTERADO from vorna_ven.item", -1, &st, nullptr);
        qint64 n = 0;
        double total = 0;
        qsizetype chars = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            n += sqlite3_column_int64(st, 0);
            chars += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)),
                                       sqlite3_column_bytes(st, 1)).size();
            total += sqlite3_column_double(st, 2);
            chars += sqlite3_column_type(st, 3) == SQLITE_NULL ? 0 : 1;
        }
        sqlite3_finalize(st);
        if (n != vorna::bench::kItemSequenceSum)
            state.SkipWithError("wrong rows");
        benchmark::DoNotOptimize(total);
        benchmark::DoNotOptimize(chars);
    }
    count.finish();
    sqlite3_close(raw);
    state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_TQueryScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSqliteScan)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return vorna::bench::RunPaired(
        argc, argv,
        {{"BM_TQueryScan", "BM_RawSqliteScan", "TQuery / raw SQLite scan of " + std::to_string(kRows) + " rows", 1.3}},
        5,
        "bench_query_scan: 100,000 rows of four columns read through TQuery on the embedded engine's driver\n"
        "against the engine's C API on a connection opened as the driver opens its own (no per-call\n"
        "mutex, the schema file attached under its name).");
}
