// Writes 100,000 rows x 20 columns of mixed types to a workbook two ways and
// compares them: through the print form's spreadsheet export (TQuery rows,
// field types, the writer component, the atomic file) and straight from the
// engine's API into libxlsxwriter with the same cell kinds, sheets and
// constant-memory mode. Each run is a child process of its own, so its peak
// memory is its own; the time is that of the work itself (query to closed
// file; the Qt application a window needs is made before the clock starts),
// and the median of several runs is printed with the range and the
// process's processor time. The query is opened as a window opens it
// (moving both ways); the export reads its rows once, forward.
//
//   bench_xlsx_export [--runs N] [--rows N] [--keep DIR]
//
// --keep DIR keeps the database and both workbooks in DIR and prints each
// side's command to stderr, so one side can be run (and profiled) alone.

#include "bench/support/child_run.h"
#include "forms/print_form5.h"
#include "platform/app/application.h"
#include "platform/app/scripted_dialogs.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/session.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xlsxwriter.h>

namespace {

// 20 columns: 6 floats, 4 integers, 2 dates, 2 date-times, 6 texts.
const char* kCreate =
    "PRAGMA synchronous=OFF;"
    "CREATE TABLE LINHA (F1 NUMBER, F2 NUMBER, F3 NUMBER, F4 NUMBER, F5 NUMBER, F6 NUMBER,"
    " I1 INTEGER, I2 INTEGER, I3 INTEGER, I4 INTEGER, D1 DATE, D2 DATE, T1 DATETIME, T2 DATETIME,"
    " S1 VARCHAR2(60), S2 VARCHAR2(60), S3 VARCHAR2(20), S4 VARCHAR2(20), S5 VARCHAR2(40), S6 VARCHAR2(10));";

void makeDatabase(const QString& folder, int rows) {
    sqlite3* db = nullptr;
    sqlite3_open(QDir(folder).filePath(QStringLiteral("VORNA.db")).toUtf8().constData(), &db);
    sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr);
    const std::string fill =
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " + std::to_string(rows) +
        ") INSERT INTO LINHA SELECT x * 1.25, x / 3.0, x * 0.01, -x * 2.5, x % 97 + 0.5, x * 1000.125,"
        " x, x % 1000, x * 7, -x, date('2020-01-01', '+' || (x % 2000) || ' days'),"
        " date('2026-12-16', '-' || (x % 365) || ' days'),"
        " datetime('2026-01-01 08:00:00', '+' || x || ' minutes'), datetime('2025-06-30 23:59:59', '-' || x || ' seconds'),"
        " 'Produto de teste numero ' || x, 'Descrição com acentuação ' || (x % 500), 'UN', 'KG ' || (x % 9),"
        " 'Cliente ' || (x % 1234) || ' Ltda', 'A' || (x % 10) FROM c;";
    sqlite3_exec(db, fill.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

using Clock = std::chrono::steady_clock;

// The seconds the work took, for the parent.
void report(Clock::time_point start) {
    std::printf("%.6f\n", std::chrono::duration<double>(Clock::now() - start).count());
}

// Through the print form, as a report window exports its rows.
int runOurs(const QString& folder, const QString& out) {
    int argc = 1;
    char name[] = "bench";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    vorna::TApplication application;
    vorna::ScriptedDialogs dialogs;
    vorna::ScopedDialogs scope(dialogs);
    dialogs.expectMessage(vorna::Button::No);  // "Deseja visualizar a planilha?"
    const auto start = Clock::now();
    vorna::TSession session(QStringLiteral("Bench"));
    vorna::TDatabase db(nullptr, &session);
    db.setDatabaseName(QStringLiteral("Data_Base"));
    db.setHandle(session.openConnection(QStringLiteral("SQLITE"), vorna::TStrings{QStringLiteral("SERVER NAME=") + folder}));
    vorna::TQuery q(nullptr, &session);
    q.setDatabaseName(QStringLiteral("Data_Base"));
    q.SQL().Add(QStringLiteral("select * from vorna.linha"));
    q.Open();
    vorna::TF_Print_Form5 form;
    form.exportar_excel2(&q, out);
    report(start);
    return dialogs.calls().size() == 1 && dialogs.calls()[0].kind == vorna::MessageKind::Confirmation ? 0 : 1;
}

// The same cells straight from the engine into libxlsxwriter.
int runRaw(const QString& folder, const QString& out) {
    const auto start = Clock::now();
    sqlite3* db = nullptr;
    sqlite3_open_v2(QDir(folder).filePath(QStringLiteral("VORNA.db")).toUtf8().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                    nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "select * from linha", -1, &st, nullptr);
    const QByteArray path = QFile::encodeName(out);
    const QByteArray tmp = QFile::encodeName(QFileInfo(out).absolutePath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(tmp.constData());
    lxw_workbook* book = workbook_new_opt(path.constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Relatório");
    lxw_format* dateTime = workbook_add_format(book);
    format_set_num_format(dateTime, "dd/mm/yyyy hh:mm");
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "dd/mm/yyyy");
    const int cols = sqlite3_column_count(st);
    for (int c = 0; c < cols; ++c) {
        worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), sqlite3_column_name(st, c), nullptr);
        worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), 10, nullptr);
    }
    lxw_row_t row = 1;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < cols; ++c) {
            const auto col = static_cast<lxw_col_t>(c);
            const char* decl = sqlite3_column_decltype(st, c);
            if (std::strncmp(decl, "NUMBER", 6) == 0 || std::strncmp(decl, "INTEGER", 7) == 0) {
                worksheet_write_number(sheet, row, col, sqlite3_column_double(st, c), nullptr);
            } else if (std::strncmp(decl, "DATE", 4) == 0) {
                const bool withTime = std::strcmp(decl, "DATETIME") == 0;
                const char* s = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                lxw_datetime dt{};
                std::sscanf(s, "%d-%d-%d %d:%d:%lf", &dt.year, &dt.month, &dt.day, &dt.hour, &dt.min, &dt.sec);
                worksheet_write_datetime(sheet, row, col, &dt, withTime ? dateTime : date);
            } else {
                worksheet_write_string(sheet, row, col, reinterpret_cast<const char*>(sqlite3_column_text(st, c)), nullptr);
            }
        }
        ++row;
    }
    workbook_add_worksheet(book, nullptr);
    const lxw_error closed = workbook_close(book);
    sqlite3_finalize(st);
    sqlite3_close(db);
    report(start);
    return closed == LXW_NO_ERROR ? 0 : 1;
}

struct Run {
    double seconds;
    long peakKiB;
    double cpu;
};

Run measure(const char* self, const char* side, const QString& folder, const QString& out) {
    const vorna::bench::ChildRun child =
        vorna::bench::RunChild({self, "--child", side, folder.toStdString(), out.toStdString()});
    if (!child.ok || child.output.empty()) {
        std::fprintf(stderr, "the %s run failed\n", side);
        std::exit(1);
    }
    return {std::stod(child.output), child.peakKiB, child.cpuSeconds};
}

using vorna::bench::Median;

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        const QString folder = QString::fromUtf8(argv[3]);
        const QString out = QString::fromUtf8(argv[4]);
        return std::strcmp(argv[2], "ours") == 0 ? runOurs(folder, out) : runRaw(folder, out);
    }
    int runs = 5;
    int rows = 100000;
    QString keep;
    const char* usage = "usage: bench_xlsx_export [--runs N] [--rows N] [--keep DIR]\n"
                        "  --runs N    runs of each side, the median printed (default 5)\n"
                        "  --rows N    rows of 20 columns (default 100000)\n"
                        "  --keep DIR  keep the database and both workbooks in DIR\n";
    for (int i = 1; i < argc; i += 2) {
        const bool valued = i + 1 < argc;
        if (valued && std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (valued && std::strcmp(argv[i], "--rows") == 0)
            rows = std::max(1, std::atoi(argv[i + 1]));
        else if (valued && std::strcmp(argv[i], "--keep") == 0)
            keep = QString::fromLocal8Bit(argv[i + 1]);
        else {
            const bool help = std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0;
            std::fputs(usage, help ? stdout : stderr);
            return help ? 0 : 2;
        }
    }
    QTemporaryDir temporary;
    const QDir dir(keep.isEmpty() ? temporary.path() : keep);
    if (!keep.isEmpty()) {
        QDir().mkpath(keep);
        QFile::remove(dir.filePath(QStringLiteral("VORNA.db")));
    }
    makeDatabase(dir.path(), rows);
    const QString ours = dir.filePath(QStringLiteral("ours.xlsx"));
    const QString raw = dir.filePath(QStringLiteral("raw.xlsx"));
    if (!keep.isEmpty()) {
        for (const char* side : {"ours", "raw"})
            std::fprintf(stderr, "%s --child %s %s %s\n", argv[0], side, qPrintable(dir.path()),
                         qPrintable(side == std::string("ours") ? ours : raw));
    }
    std::vector<double> oursTime, rawTime, oursCpu, rawCpu;
    std::vector<long> oursPeak, rawPeak;
    // Alternate the two sides so that a change in the machine's load falls
    // on both alike.
    for (int r = 0; r < runs; ++r) {
        const Run a = measure(argv[0], "ours", dir.path(), ours);
        const Run b = measure(argv[0], "raw", dir.path(), raw);
        oursTime.push_back(a.seconds);
        oursPeak.push_back(a.peakKiB);
        oursCpu.push_back(a.cpu);
        rawTime.push_back(b.seconds);
        rawPeak.push_back(b.peakKiB);
        rawCpu.push_back(b.cpu);
    }
    std::printf("%d rows x 20 columns, median of %d runs (each a process of its own)\n", rows, runs);
    std::printf("  %-18s %9s %19s %9s %17s %9s\n", "", "wall s", "wall range", "cpu s", "peak MiB (range)",
                "file MiB");
    auto line = [](const char* name, const std::vector<double>& wall, const std::vector<double>& cpu,
                   const std::vector<long>& peak, const QString& file) {
        std::printf("  %-18s %9.3f   %7.3f .. %7.3f %9.3f %7.1f (%.0f..%.0f) %9.1f\n", name, Median(wall),
                    *std::min_element(wall.begin(), wall.end()), *std::max_element(wall.begin(), wall.end()),
                    Median(cpu), Median(peak) / 1024.0, *std::min_element(peak.begin(), peak.end()) / 1024.0,
                    *std::max_element(peak.begin(), peak.end()) / 1024.0, QFileInfo(file).size() / 1048576.0);
    };
    line("exportar_excel2", oursTime, oursCpu, oursPeak, ours);
    line("raw libxlsxwriter", rawTime, rawCpu, rawPeak, raw);
    std::printf("  ratio              %8.2fx wall, %.2fx cpu  (goal: within 1.10x; peak within 60 MiB)\n",
                Median(oursTime) / Median(rawTime), Median(oursCpu) / Median(rawCpu));
    return 0;
}
