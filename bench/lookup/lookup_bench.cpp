// TF_PesquisaGlobal5 over 100,000 rows, offscreen, against a reference that
// does the same work with the engine's own API, like for like: a connection
// opened with the platform's flags (no per-call mutex) and an Upper that maps
// letters by the same Unicode rules as the platform's:
// - opening: from Open until the grid has painted its first page, against
//   stepping the wrapped statement's first 100 rows into a bare QTableView
//   and showing it until it has painted;
// - searching: one search whose two matches lie at the end of the rows (so
//   both sides read all of them), against the same searched statement run
//   raw until its second row.
// Each figure is the median of several runs, wall time and this process's
// CPU time.
//
//   bench_lookup [--runs N] [--rows N]

#include "bench/support/child_run.h"
#include "forms/db_grid.h"
#include "lookup/pesquisa_global5.h"
#include "platform/app/application.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/session.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QEventLoop>
#include <QTableView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sqlite3.h>
#include <string>
#include <time.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// This process's CPU time, in milliseconds.
double cpuNow() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// Wall and CPU time of one measured stretch.
struct Stopwatch {
    Clock::time_point wall = Clock::now();
    double cpu = cpuNow();
    void take(std::vector<double>& wallMs, std::vector<double>& cpuMs) const {
        wallMs.push_back(since(wall));
        cpuMs.push_back(cpuNow() - cpu);
    }
};

// The reference's Upper: the same Unicode mapping the platform's applies.
void unicodeUpper(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const QByteArray upper = QString::fromUtf8(text, sqlite3_value_bytes(argv[0])).toUpper().toUtf8();
    sqlite3_result_text(ctx, upper.constData(), static_cast<int>(upper.size()), SQLITE_TRANSIENT);
}

// The rows as plain texts for the bare grid.
class RowsModel : public QAbstractTableModel {
public:
    std::vector<QStringList> rows;
    int columns = 0;
    int rowCount(const QModelIndex& = {}) const override { return static_cast<int>(rows.size()); }
    int columnCount(const QModelIndex& = {}) const override { return columns; }
    QVariant data(const QModelIndex& i, int role) const override {
        return role == Qt::DisplayRole ? QVariant(rows[i.row()][i.column()]) : QVariant();
    }
};

using vorna::bench::Median;

const QString kSql = QStringLiteral(
    "select codigo \"Código\", descricao \"Descrição\", preco \"Preço\", unidade \"Unidade\" from vorna.produto");

void makeDatabase(const QString& folder, int rows) {
    sqlite3* db = nullptr;
    sqlite3_open(QDir(folder).filePath(QStringLiteral("VORNA.db")).toUtf8().constData(), &db);
    const std::string sql =
        "PRAGMA synchronous=OFF;"
        "CREATE TABLE PRODUTO (CODIGO INTEGER, DESCRICAO VARCHAR2(60), PRECO NUMBER(15,2), UNIDADE VARCHAR2(3));"
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " + std::to_string(rows - 2) +
        ") INSERT INTO PRODUTO SELECT x, 'PRODUTO DE TESTE NUMERO ' || x, x * 1.25, 'KG' FROM c;"
        "INSERT INTO PRODUTO VALUES (900001, 'CORTE ESPECIAL A', 99.9, 'KG');"
        "INSERT INTO PRODUTO VALUES (900002, 'CORTE ESPECIAL B', 89.9, 'KG');";
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The statement as the dialog wraps it, run by the engine alone on a
// connection of its own that sees the schema under the same name.
double rawSteps(sqlite3* db, const QString& text, const char* value, int rowsWanted) {
    const auto start = Clock::now();
    const QByteArray sql = text.toUtf8();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    if (value)
        sqlite3_bind_text(st, 1, value, -1, SQLITE_TRANSIENT);
    int got = 0;
    double sink = 0;
    while (got < rowsWanted && sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            sink += sqlite3_column_bytes(st, c);
        ++got;
    }
    sqlite3_finalize(st);
    const double ms = since(start);
    return sink < 0 ? 0 : ms;
}

// The reference opening: the first 100 rows stepped into a model, a bare
// QTableView over it shown until it has painted.
void bareGridOpen(sqlite3* db, const QString& text, std::vector<double>& wallMs, std::vector<double>& cpuMs) {
    const Stopwatch watch;
    RowsModel model;
    const QByteArray sql = text.toUtf8();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    model.columns = sqlite3_column_count(st);
    while (model.rows.size() < 100 && sqlite3_step(st) == SQLITE_ROW) {
        QStringList row;
        for (int c = 0; c < model.columns; ++c)
            row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
        model.rows.push_back(row);
    }
    sqlite3_finalize(st);
    QTableView view;
    view.resize(540, 360);
    view.setModel(&model);
    bool painted = false;
    struct PaintSeen : QObject {
        bool* painted = nullptr;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint)
                *painted = true;
            return false;
        }
    } seen;
    seen.painted = &painted;
    view.viewport()->installEventFilter(&seen);
    view.show();
    while (!painted)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    watch.take(wallMs, cpuMs);
}

} // namespace

int main(int argc, char** argv) {
    int runs = 5;
    int rows = 100000;
    const char* usage =
        "usage: bench_lookup [--runs N] [--rows N]\n"
        "  TF_PesquisaGlobal5 offscreen against the engine's own API on a connection opened with the\n"
        "  platform's flags, the same LIKE rule and a Unicode Upper: open to the first painted page\n"
        "  against a bare QTableView over the same first 100 rows, and one search over every row.\n"
        "  Medians and ranges of wall and CPU time.\n"
        "  --runs N  runs of each side (default 5)\n"
        "  --rows N  rows of the searched table (default 100000, at least 10)\n";
    for (int i = 1; i < argc; i += 2) {
        const bool valued = i + 1 < argc;
        if (valued && std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (valued && std::strcmp(argv[i], "--rows") == 0)
            rows = std::max(10, std::atoi(argv[i + 1]));
        else {
            const bool help = std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0;
            std::fputs(usage, help ? stdout : stderr);
            return help ? 0 : 2;
        }
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    vorna::TApplication application;
    QTemporaryDir dir;
    makeDatabase(dir.path(), rows);
    vorna::TDatabase db;
    db.setDatabaseName(QStringLiteral("Data_Base"));
    const vorna::TDbHandle handle = vorna::TSession::Default().openConnection(
        QStringLiteral("SQLITE"), vorna::TStrings{QStringLiteral("SERVER NAME=") + dir.path()});
    db.setHandle(handle);

    const QString wrapped = QStringLiteral("SELECT * FROM (\n") + kSql + QStringLiteral("\n)\n/* Clausula WHERE */\n/* Clausula ORDER BY */");
    const QString searched = QStringLiteral("SELECT * FROM (\n") + kSql +
                             QStringLiteral("\n)\n/* Clausula WHERE */\nWHERE Upper(\"Descrição\") LIKE ?\n/* Clausula ORDER BY */");

    sqlite3* raw = nullptr;
    sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_create_function_v2(raw, "upper", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, unicodeUpper, nullptr,
                               nullptr, nullptr);
    // LIKE as the platform's connections match it: case counts (the
    // search upper-cases both sides itself).
    sqlite3_exec(raw, "PRAGMA case_sensitive_like = ON", nullptr, nullptr, nullptr);
    const std::string attach =
        "ATTACH DATABASE '" + QDir(dir.path()).filePath(QStringLiteral("VORNA.db")).toStdString() + "' AS vorna";
    sqlite3_exec(raw, attach.c_str(), nullptr, nullptr, nullptr);

    std::vector<double> openMs, searchMs, rawOpenMs, rawSearchMs, queryMs;
    std::vector<double> openCpu, searchCpu, rawOpenCpu, rawSearchCpu;
    for (int r = 0; r < runs; ++r) {
        vorna::TF_PesquisaGlobal5 dialog;
        Stopwatch start;
        bool painted = false;
        bool searched2 = false;
        // Measures inside the dialog's own event loop: the first page
        // painted, then one search, then the dialog is cancelled.
        struct PaintWatch : QObject {
            std::function<void()> onPaint;
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::Paint && onPaint)
                    QTimer::singleShot(0, this, onPaint);  // after the paint itself
                return false;
            }
        } watch;
        watch.onPaint = [&] {
            if (painted)
                return;
            painted = true;
            start.take(openMs, openCpu);
            dialog.Word_Search->setText(QStringLiteral("especial"));
            const Stopwatch s;
            dialog.B_LocalizaClick(nullptr);
            s.take(searchMs, searchCpu);
            searched2 = vorna::CountRowsUpTo(*dialog.Query, 3) == 2;
            dialog.reject();
        };
        dialog.DBGrid1->viewport()->installEventFilter(&watch);
        start = Stopwatch();
        dialog.Open(kSql, 1, 2, 3, vorna::pgStyle::pgWordSearch, QString());
        if (!painted || !searched2) {
            std::fprintf(stderr, "the dialog did not paint or the search did not find its two rows\n");
            return 1;
        }
        bareGridOpen(raw, wrapped, rawOpenMs, rawOpenCpu);
        {
            // The data side of the opening alone: the dialog's query opened
            // and its first 100 rows read, no window.
            const auto q0 = Clock::now();
            vorna::TQuery q;
            q.setDatabaseName(QStringLiteral("Data_Base"));
            q.SQL().setText(wrapped);
            q.Open();
            q.fetchMore(99);
            queryMs.push_back(since(q0));
        }
        {
            const Stopwatch s;
            rawSteps(raw, searched, "%ESPECIAL%", 2);
            s.take(rawSearchMs, rawSearchCpu);
        }
    }
    std::printf("TF_PesquisaGlobal5 over %d rows, %d runs: median [fastest - slowest], ms\n", rows, runs);
    const auto figure = [](const char* what, const std::vector<double>& wall, const std::vector<double>& cpu) {
        std::printf("  %-46s wall %8.2f [%.2f - %.2f]   CPU %8.2f [%.2f - %.2f]\n", what, Median(wall),
                    *std::min_element(wall.begin(), wall.end()), *std::max_element(wall.begin(), wall.end()),
                    Median(cpu), *std::min_element(cpu.begin(), cpu.end()), *std::max_element(cpu.begin(), cpu.end()));
    };
    figure("open to first painted page", openMs, openCpu);
    figure("bare QTableView over the first 100 rows", rawOpenMs, rawOpenCpu);
    std::printf("  %-46s wall %8.2f   (TQuery open and its first 100 rows)\n", "of which the query alone", Median(queryMs));
    figure("one search over all rows", searchMs, searchCpu);
    figure("the same statement raw", rawSearchMs, rawSearchCpu);
    std::printf("  open:   %.2fx wall, %.2fx CPU (median of each side)   goal: within 2x\n",
                Median(openMs) / Median(rawOpenMs), Median(openCpu) / Median(rawOpenCpu));
    std::printf("  search: %.2fx wall, %.2fx CPU (median of each side)   goal: within 1.2x\n",
                Median(searchMs) / Median(rawSearchMs), Median(searchCpu) / Median(rawSearchCpu));
    sqlite3_close(raw);
    db.setHandle(nullptr);
    vorna::TSession::Default().closeConnection(handle);
    return 0;
}
