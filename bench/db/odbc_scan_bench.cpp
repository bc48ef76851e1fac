// Scans 100,000 rows of four columns through TQuery on the ODBC driver and
// through raw ODBC calls on the same file and the same SQLite ODBC driver,
// reading every column of every row as the application would, and reports
// what the data-access layer costs on top of the ODBC driver.

#include "platform/db/database.h"
#include "platform/db/session.h"
#include "bench/support/item_scan.h"
#include "bench/support/paired_main.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sql.h>
#include <sqlext.h>

namespace {

// Each benchmark reports this many items per iteration, whatever it fetched; the rows themselves
// are checked only through the SEQUENCIAL sum against kItemSequenceSum.
constexpr int kRows = vorna::bench::kItemRows;

// One temporary database file and one open platform connection, shared by both benchmarks; the raw
// side connects with the same connection string.
struct Fixture {
    // dir must stay first: file and connection are initialized from it in declaration order, and
    // db takes the address of session, so reordering these members would read them before they are
    // built.
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("VORNA_VEN.db"));
    QString connection = QStringLiteral("DRIVER=%1;Database=%2").arg(QStringLiteral(VORNA_SQLITE_ODBC_DRIVER), file);
    vorna::TSession session{QStringLiteral("Bench")};
    vorna::TDatabase db{nullptr, &session};

    Fixture() {
        // The table is filled before any connection opens, so both sides read a finished file.
        vorna::bench::CreateItemTable(file);
        db.setDatabaseName(QStringLiteral("Data_Base"));
        db.setHandle(session.openConnection(QStringLiteral("ODBC"),
                                            vorna::TStrings{QStringLiteral("SERVER NAME=") + connection}));
    }
};

// A function-local static, built on the first call: table creation and connection happen once,
// before either timed loop, and last until program exit.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_TQueryOdbcScan(benchmark::State& state) {
    Fixture& f = fixture();
    vorna::bench::CountInstructions count(state);
    for (auto _ : state) {
        vorna::bench::ItemScanSums sums =
            vorna::bench::ScanItems(f.session, QStringLiteral("select SEQUENCIAL, DESCRICAO, PRECO, ALTERADO from item"));
        // A lost or repeated row changes the sum; SkipWithError marks the run as failed instead of
        // reporting its time.
        if (sums.sequences != vorna::bench::kItemSequenceSum)
            state.SkipWithError("wrong rows");
        benchmark::DoNotOptimize(sums.prices);
        benchmark::DoNotOptimize(sums.chars);
    }
    // Items per iteration times iterations, so the reported rate is rows per second.
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The same work with the driver's own calls: a statement, a fetch per row and
// each column read with SQLGetData into the C type it is used as.
void BM_RawOdbcScan(benchmark::State& state) {
    Fixture& f = fixture();
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    // ODBC requires the version attribute on the environment before a connection handle is
    // allocated from it.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    // Kept in a named QByteArray so the pointer handed to SQLDriverConnect stays valid for the
    // call.
    QByteArray cs = f.connection.toUtf8();
    if (!SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(cs.data()), SQL_NTS, nullptr, 0,
                                        nullptr, SQL_DRIVER_NOPROMPT)))
        state.SkipWithError("cannot connect");
    vorna::bench::CountInstructions count(state);
    for (auto _ : state) {
        SQLHSTMT st = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
        // A writable array because SQLExecDirect takes a non-const SQLCHAR pointer.
        char sql[] = "select SEQUENCIAL, DESCRICAO, PRECO, ALTERADO from item";
        SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(sql), SQL_NTS);
        qint64 n = 0;
        double total = 0;
        qsizetype chars = 0;
        // One buffer serves both text columns; SQLGetData writes at most 256 bytes into it.
        char text[256];
        while (SQL_SUCCEEDED(SQLFetch(st))) {
            SQLBIGINT seq = 0;
            double preco = 0;
            SQLLEN ind = 0;
            SQLGetData(st, 1, SQL_C_SBIGINT, &seq, 0, &ind);
            n += seq;
            SQLGetData(st, 2, SQL_C_CHAR, text, sizeof text, &ind);
            // Decoded from UTF-8 with the length the driver returns in ind, so characters are
            // counted rather than bytes.
            chars += QString::fromUtf8(text, static_cast<qsizetype>(ind)).size();
            SQLGetData(st, 3, SQL_C_DOUBLE, &preco, 0, &ind);
            total += preco;
            SQLGetData(st, 4, SQL_C_CHAR, text, sizeof text, &ind);
            // The fourth column is fetched only for its indicator: a non-null ALTERADO adds 1 to
            // chars.
            chars += ind == SQL_NULL_DATA ? 0 : 1;
        }
        // A fresh statement per iteration, so allocation, execution and freeing are all inside the
        // timed loop.
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        if (n != vorna::bench::kItemSequenceSum)
            state.SkipWithError("wrong rows");
        benchmark::DoNotOptimize(total);
        benchmark::DoNotOptimize(chars);
    }
    // The count ends before the handles are freed.
    count.finish();
    // Teardown runs in reverse of allocation: disconnect, then the connection handle, then the
    // environment.
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_TQueryOdbcScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawOdbcScan)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The label is built from kRows, so it follows any change to the row count.
    return vorna::bench::RunPaired(
        argc, argv,
        {{"BM_TQueryOdbcScan", "BM_RawOdbcScan", "TQuery on ODBC / raw ODBC scan of " + std::to_string(kRows) + " rows", 1.5}},
        5,
        "bench_odbc_scan: 100,000 rows of four columns read through TQuery on the ODBC driver against raw\n"
        "ODBC calls (SQLExecDirect, SQLFetch, SQLGetData) on the same file through the same SQLite ODBC driver.");
}
