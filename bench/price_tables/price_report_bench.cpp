// The VEN119 price tables report at scale: 10,000 products priced in seven
// tables, rendered to a PDF two ways from the same database files.
//
//   ours       the report's statement through TQuery on "Data_Base", the
//              data pipeline, the VEN119 layout on the banded engine, the
//              PDF device (Print());
//   reportlab  price_report_reportlab.py: the same query in SQLite's own
//              dialect through Python's sqlite3, the same page, bands,
//              columns and embedded Liberation Sans fonts drawn with
//              ReportLab's canvas.
//
// Both sides load the company logo, run the query, read every row and write
// the whole PDF; both print a checksum of the rows they drew (order,
// prices, stock), and the run fails when the two differ. Our side reads the
// rows for its checksum in a forward pass of their own before the report
// (timed as the query), so the report keeps no row it has printed: its
// time and memory are the report's own, statement included. Each run is a
// child process of its own, so its peak memory is its own; the time is that
// of the work (from connecting to the database to the closed file; the Qt
// application and the Python imports come before the clock starts). The
// sides alternate, and the median of the runs is printed with the range
// and the processor time of the whole process.
//
//   bench_price_report [--runs N] [--products N] [--keep DIR]
//
// --keep DIR keeps both PDF files and the database in DIR and prints the
// command that runs our side alone.

#include "host/database/demo_catalogue.h"
#include "host/database/demo_database.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "platform/report/db_pipeline.h"
#include "platform/report/report.h"
#include "platform/report/report_items.h"
#include "reports/price_tables/ven119.h"

#include "bench/support/child_run.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLocale>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The sums the ReportLab side makes too: row order, prices, stock.
struct Checksum {
    int rows = 0;
    quint64 order = 0;
    qint64 prices = 0;
    qint64 stock = 0;

    std::string text() const
    {
        return std::to_string(rows) + ':' + std::to_string(order) + ':' + std::to_string(prices) + ':'
               + std::to_string(stock);
    }
};

// The report as the report window prints it to a PDF file.
int runOurs(const QString& folder, const QString& out, const QStringList& tables)
{
    // The Brazilian conventions the report is printed with (decimal comma),
    // as the ReportLab side formats its numbers.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    int argc = 1;
    char name[] = "bench";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);

    const auto start = Clock::now();
    vorna::TSession session(QStringLiteral("Bench"));
    vorna::demo::installServerRoutinesHook(session);
    vorna::TDatabase db(nullptr, &session);
    db.setDatabaseName(QStringLiteral("Data_Base"));
    db.setHandle(session.openConnection(
        QStringLiteral("SQLITE"), vorna::TStrings{QStringLiteral("SERVER NAME=") + folder,
                                                  QStringLiteral("USER NAME=") + vorna::demo::demoUserName()}));
    const double company = vorna::demo::CatalogueLayout::kCompany;

    auto statement = [&](vorna::TQuery& q) {
        q.setDatabaseName(QStringLiteral("Data_Base"));
        for (const QString& line : vorna::Ven119Statement())
            q.SQL().Add(line);
        q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(company);
        q.ParamByName(QStringLiteral("CODIGO_ALMOXARIFADO")).setAsFloat(0);
        for (int n = 0; n < 7; ++n)
            q.ParamByName(QStringLiteral("TABELA%1").arg(n + 1)).setAsString(tables.value(n));
    };
    const double connected = since(start);
    const auto queryStart = Clock::now();
    // The rows checked first, read once forward on a query of their own:
    // the time of the query alone, and no row kept for the report.
    Checksum sum;
    {
        vorna::TQuery check(nullptr, &session);
        statement(check);
        check.setUniDirectional(true);
        check.Open();
        const vorna::TField& code = check.FieldByName(QStringLiteral("CODIGO_PRODUTO"));
        const vorna::TField& weight = check.FieldByName(QStringLiteral("ESTOQUE_PESO"));
        const vorna::TField& volume = check.FieldByName(QStringLiteral("ESTOQUE_VOLUME"));
        std::vector<const vorna::TField*> prices;
        for (int n = 1; n <= 7; ++n)
            prices.push_back(&check.FieldByName(QStringLiteral("PRECO_TABELA_%1").arg(n, 2, 10, QLatin1Char('0'))));
        for (; !check.Eof(); check.Next()) {
            ++sum.rows;
            sum.order += static_cast<quint64>(sum.rows) * static_cast<quint64>(code.AsInteger());
            for (const vorna::TField* p : prices) {
                if (!p->IsNull())
                    sum.prices += std::llround(p->AsFloat() * 10000);
            }
            sum.stock += std::llround(weight.AsFloat() * 1000) + std::llround(volume.AsFloat() * 1000);
        }
    }
    const double queried = since(queryStart);

    // The report as the window runs it: its query opened (moving both
    // ways), then printed; the report runs the statement itself.
    const auto reportStart = Clock::now();
    vorna::TQuery q(nullptr, &session);
    statement(q);
    q.Open();
    vorna::TppReport report;
    vorna::TppImage& logo = vorna::BuildVen119Report(report);
    vorna::TppDBPipeline pipeline(&q, QStringLiteral("DBPipeline1"));
    report.setDataPipeline(&pipeline);
    report.BeforePrint = [&] {
        vorna::TQuery l(nullptr, &session);
        l.setDatabaseName(QStringLiteral("Data_Base"));
        l.SQL().Add(QStringLiteral("SELECT LOGOTIPO FROM VORNA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :E"));
        l.ParamByName(QStringLiteral("E")).setAsFloat(company);
        l.Open();
        if (!l.Eof())
            logo.Picture.loadFromData(l.Fields(0).AsBytes());
    };
    report.DeviceType = vorna::TppDeviceType::PDFFile;
    report.TextFileName = out;
    report.Print();
    // The report's time counts the connection as the other side's does.
    const double whole = connected + since(reportStart);
    db.Close();
    std::printf("%.6f %.6f %d %s\n", whole, queried, report.PageCount(), sum.text().c_str());
    return logo.Picture.isNull() ? 1 : 0;
}

struct Run {
    double seconds = 0;
    double query = 0;
    int pages = 0;
    std::string checksum;
    long peakKiB = 0;
    double cpu = 0;
};

// Runs one side in a child process and reads what it said and its peak
// memory.
Run measure(const std::vector<std::string>& command)
{
    const vorna::bench::ChildRun child = vorna::bench::RunChild(command);
    Run run;
    char checksum[200] = {};
    if (!child.ok
        || std::sscanf(child.output.c_str(), "%lf %lf %d %199s", &run.seconds, &run.query, &run.pages, checksum) != 4) {
        std::fprintf(stderr, "%s failed: %s\n", command[0].c_str(), child.output.c_str());
        std::exit(1);
    }
    run.checksum = checksum;
    run.peakKiB = child.peakKiB;
    run.cpu = child.cpuSeconds;
    return run;
}

using vorna::bench::Median;

struct Side {
    std::vector<double> seconds, query, cpu;
    std::vector<long> peak;
    int pages = 0;
    void add(const Run& r)
    {
        seconds.push_back(r.seconds);
        query.push_back(r.query);
        peak.push_back(r.peakKiB);
        cpu.push_back(r.cpu);
        pages = r.pages;
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0) {
        if (argc != 5)
            return 2;
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return runOurs(QString::fromUtf8(argv[2]), QString::fromUtf8(argv[3]),
                       QString::fromUtf8(argv[4]).split(u',').mid(0, 7));
    }
    int runs = 3;
    int products = 10000;
    QString keep;
    const char* usage = "usage: bench_price_report [--runs N] [--products N] [--keep DIR]\n"
                        "  --runs N      runs of each side, the median printed (default 3)\n"
                        "  --products N  catalogue size (default 10000, 271 pages)\n"
                        "  --keep DIR    keep both PDF files and the database in DIR\n";
    for (int i = 1; i < argc; i += 2) {
        const bool valued = i + 1 < argc;
        if (valued && std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (valued && std::strcmp(argv[i], "--products") == 0)
            products = std::max(1, std::atoi(argv[i + 1]));
        else if (valued && std::strcmp(argv[i], "--keep") == 0)
            keep = QString::fromUtf8(argv[i + 1]);
        else {
            const bool help = std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0;
            std::fputs(usage, help ? stdout : stderr);
            return help ? 0 : 2;
        }
    }
    QTemporaryDir dir;
    // With --keep the database stays too, so one side can be run (and
    // profiled) again on its own: the command is printed to stderr.
    const QString folder = keep.isEmpty() ? dir.filePath(QStringLiteral("db")) : QDir(keep).filePath(QStringLiteral("db"));
    if (!keep.isEmpty())
        QDir(folder).removeRecursively();
    const auto built = Clock::now();
    vorna::demo::createDemoDatabase(folder, QStringLiteral("BENCH0123456789ABCDEFGHIJKLMN"), false, products);
    const double buildSeconds = since(built);

    const QString outDir = keep.isEmpty() ? dir.path() : keep;
    QDir().mkpath(outDir);
    const std::string ours = QDir(outDir).filePath(QStringLiteral("ven119-ours.pdf")).toStdString();
    const std::string peer = QDir(outDir).filePath(QStringLiteral("ven119-reportlab.pdf")).toStdString();
    const std::string tables = vorna::demo::catalogueTableNumbers().join(u',').toStdString();
    const std::string company = std::to_string(vorna::demo::CatalogueLayout::kCompany);
    const std::vector<std::string> oursCommand = {argv[0], "--child", folder.toStdString(), ours, tables};
    const std::vector<std::string> peerCommand = {"/usr/bin/python3", VORNA_REPORTLAB_SCRIPT, folder.toStdString(),
                                                  peer, company, "0", tables};

    if (!keep.isEmpty()) {
        for (const std::string& arg : oursCommand)
            std::fprintf(stderr, "%s ", arg.c_str());
        std::fprintf(stderr, "\n");
    }

    Side a, b;
    // Alternate the two sides so that a change in the machine's load falls
    // on both alike.
    for (int r = 0; r < runs; ++r) {
        const Run o = measure(oursCommand);
        const Run p = measure(peerCommand);
        if (o.checksum != p.checksum) {
            std::fprintf(stderr, "the two sides drew different rows: %s against %s\n", o.checksum.c_str(),
                         p.checksum.c_str());
            return 1;
        }
        a.add(o);
        b.add(p);
    }
    const double oSec = Median(a.seconds);
    const double pSec = Median(b.seconds);
    const double oQuery = Median(a.query);
    const double pQuery = Median(b.query);
    std::printf("VEN119 price tables report: %d products x 7 tables, landscape A4, fonts embedded\n", products);
    std::printf("(catalogue built in %.2f s; median of %d runs, each a process of its own)\n", buildSeconds, runs);
    std::printf("  %-10s %6s %9s %17s %8s %10s %9s %11s %19s %9s\n", "", "pages", "seconds", "range", "cpu s",
                "pages/s", "query s", "query share", "peak MiB (range)", "PDF MiB");
    auto line = [](const char* name, const Side& s, double sec, double query, const std::string& file) {
        std::printf("  %-10s %6d %9.3f %7.3f .. %7.3f %8.3f %10.1f %9.3f %10.1f%% %7.1f (%.0f..%.0f) %9.2f\n", name,
                    s.pages, sec, *std::min_element(s.seconds.begin(), s.seconds.end()),
                    *std::max_element(s.seconds.begin(), s.seconds.end()), Median(s.cpu), s.pages / sec, query,
                    100.0 * query / sec, Median(s.peak) / 1024.0, *std::min_element(s.peak.begin(), s.peak.end()) / 1024.0,
                    *std::max_element(s.peak.begin(), s.peak.end()) / 1024.0,
                    QFileInfo(QString::fromStdString(file)).size() / 1048576.0);
    };
    line("ours", a, oSec, oQuery, ours);
    line("reportlab", b, pSec, pQuery, peer);
    std::printf("  ratio (pages/s ours / reportlab) %.2fx  (goal: above 1)\n",
                (a.pages / oSec) / (b.pages / pSec));
    std::printf("  without the query: ours %.1f pages/s, reportlab %.1f pages/s\n", a.pages / (oSec - oQuery),
                b.pages / (pSec - pQuery));
    return 0;
}
