// Opens and scans 100,000 rows through TQuery and through the engine's own
// API, reading every column of every row as the application would, and
// reports how much the data-access layer costs on top of the engine.

#include "platform/db/database.h"
#include "platform/db/session.h"
#include "bench/support/item_scan.h"
#include "bench/support/paired_main.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sqlite3.h>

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
    sqlite3_open((f.dir.path() + QStringLiteral("/VORNA_VEN.db")).toUtf8().constData(), &raw);
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(raw, "select SEQUENCIAL, DESCRICAO, PRECO, ALTERADO from item", -1, &st, nullptr);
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
    sqlite3_close(raw);
    state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_TQueryScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSqliteScan)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return vorna::bench::RunPaired(
        argc, argv,
        {{"BM_TQueryScan", "BM_RawSqliteScan", "TQuery / raw SQLite scan of " + std::to_string(kRows) + " rows", 1.5}});
}
