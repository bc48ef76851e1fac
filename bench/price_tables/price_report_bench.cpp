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
// the whole PDF; both print a checksum of the rows (order, prices, stock),
// and the run fails when the two differ. Our side's query is timed, and its
// rows summed, in a process of its own (connect, run the statement, read
// every row forward), and the report in another: each starts cold, with
// nothing read before on its connection, as the ReportLab side's one run
// does. So the report keeps no row it has printed, and its time and memory
// are its own, statement included. Each run is a child process of its own,
// so its peak memory is its own; the time is that of the work (from
// connecting to the database to the closed file; the Qt application and the
// Python imports come before the clock starts). The sides alternate, and
// the median of the runs is printed with the range and the processor time
// of the whole process (for our side, the report's process).
//
//   bench_price_report [--runs N] [--products N] [--keep DIR]
//
// --keep DIR keeps both PDF files and the database in DIR and prints the
// commands that run our report and our query alone.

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

// What both of our children do first: the Qt application, then (on the
// clock) the connection to the database.
class OurSide {
public:
    OurSide(const QString& folder, const QStringList& tables)
        : app_(argc_, argv_), tables_(tables)
    {
        start_ = Clock::now();
        vorna::demo::installServerRoutinesHook(session_);
        db_.setDatabaseName(QStringLiteral("Data_Base"));
        db_.setHandle(session_.openConnection(
            QStringLiteral("SQLITE"), vorna::TStrings{QStringLiteral("SERVER NAME=") + folder,
                                                      QStringLiteral("USER NAME=") + vorna::demo::demoUserName()}));
    }
    ~OurSide() { db_.Close(); }

    vorna::TSession& session() { return session_; }
    // Since the clock started, before the connection was made.
    double seconds() const { return since(start_); }

    // The report's statement with the bench's parameters.
    void prepare(vorna::TQuery& q) const
    {
        q.setDatabaseName(QStringLiteral("Data_Base"));
        for (const QString& line : vorna::Ven119Statement())
            q.SQL().Add(line);
        q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(kCompany);
        q.ParamByName(QStringLiteral("CODIGO_ALMOXARIFADO")).setAsFloat(0);
        for (int n = 0; n < 7; ++n)
            q.ParamByName(QStringLiteral("TABELA%1").arg(n + 1)).setAsString(tables_.value(n));
    }

    static constexpr double kCompany = vorna::demo::CatalogueLayout::kCompany;

private:
    // The Brazilian conventions the report is printed with (decimal comma),
    // as the ReportLab side formats its numbers; set before anything reads
    // them.
    static int locale()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        return 1;
    }
    int argc_ = locale();
    char name_[6] = "bench";
    char* argv_[2] = {name_, nullptr};
    QGuiApplication app_;
    QStringList tables_;
    Clock::time_point start_;
    vorna::TSession session_{QStringLiteral("Bench")};
    vorna::TDatabase db_{nullptr, &session_};
};

// The statement alone, read once forward in a process of its own: the time
// of the query, as cold as the report's own run of it (a fresh process and
// connection, as the ReportLab side's), and the rows' checksum.
int runOurQuery(const QString& folder, const QStringList& tables)
{
    OurSide side(folder, tables);
    Checksum sum;
    vorna::TQuery check(nullptr, &side.session());
    side.prepare(check);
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
    check.Close();
    std::printf("%.6f %s\n", side.seconds(), sum.text().c_str());
    return 0;
}

// The report as the report window prints it to a PDF file: its query
// opened (moving both ways), then printed; the report runs the statement
// itself, on a connection nothing has read before.
int runOurReport(const QString& folder, const QString& out, const QStringList& tables)
{
    OurSide side(folder, tables);
    vorna::TQuery q(nullptr, &side.session());
    side.prepare(q);
    q.Open();
    vorna::TppReport report;
    vorna::TppImage& logo = vorna::BuildVen119Report(report);
    vorna::TppDBPipeline pipeline(&q, QStringLiteral("DBPipeline1"));
    report.setDataPipeline(&pipeline);
    report.BeforePrint = [&] {
        vorna::TQuery l(nullptr, &side.session());
        l.setDatabaseName(QStringLiteral("Data_Base"));
        l.SQL().Add(QStringLiteral("SELECT LOGOTIPO FROM VORNA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :E"));
        l.ParamByName(QStringLiteral("E")).setAsFloat(OurSide::kCompany);
        l.Open();
        if (!l.Eof())
            logo.Picture.loadFromData(l.Fields(0).AsBytes());
    };
    report.DeviceType = vorna::TppDeviceType::PDFFile;
    report.TextFileName = out;
    report.Print();
    q.Close();
    std::printf("%.6f %d\n", side.seconds(), report.PageCount());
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

// Runs a child process and reads what it said: `count` fields by `format`.
template <class... Fields>
vorna::bench::ChildRun measure(const std::vector<std::string>& command, const char* format, Fields*... fields)
{
    const vorna::bench::ChildRun child = vorna::bench::RunChild(command);
    if (!child.ok || std::sscanf(child.output.c_str(), format, fields...) != static_cast<int>(sizeof...(Fields))) {
        std::fprintf(stderr, "%s %s failed: %s\n", command[0].c_str(), command[1].c_str(), child.output.c_str());
        std::exit(1);
    }
    return child;
}

// Our side: the report in one process (its time, memory and processor
// time), the query in another.
Run measureOurs(const std::vector<std::string>& report, const std::vector<std::string>& query)
{
    Run run;
    const vorna::bench::ChildRun child = measure(report, "%lf %d", &run.seconds, &run.pages);
    char checksum[200] = {};
    measure(query, "%lf %199s", &run.query, checksum);
    run.checksum = checksum;
    run.peakKiB = child.peakKiB;
    run.cpu = child.cpuSeconds;
    return run;
}

// The ReportLab side says all four in one run.
Run measurePeer(const std::vector<std::string>& command)
{
    Run run;
    char checksum[200] = {};
    const vorna::bench::ChildRun child =
        measure(command, "%lf %lf %d %199s", &run.seconds, &run.query, &run.pages, checksum);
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
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return runOurReport(QString::fromUtf8(argv[2]), QString::fromUtf8(argv[3]),
                            QString::fromUtf8(argv[4]).split(u',').mid(0, 7));
    }
    if (argc == 4 && std::strcmp(argv[1], "--child-query") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return runOurQuery(QString::fromUtf8(argv[2]), QString::fromUtf8(argv[3]).split(u',').mid(0, 7));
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
    const std::vector<std::string> queryCommand = {argv[0], "--child-query", folder.toStdString(), tables};
    const std::vector<std::string> peerCommand = {"/usr/bin/python3", VORNA_REPORTLAB_SCRIPT, folder.toStdString(),
                                                  peer, company, "0", tables};

    if (!keep.isEmpty()) {
        for (const auto* command : {&oursCommand, &queryCommand}) {
            for (const std::string& arg : *command)
                std::fprintf(stderr, "%s ", arg.c_str());
            std::fprintf(stderr, "\n");
        }
    }

    Side a, b;
    // Alternate the two sides so that a change in the machine's load falls
    // on both alike.
    for (int r = 0; r < runs; ++r) {
        const Run o = measureOurs(oursCommand, queryCommand);
        const Run p = measurePeer(peerCommand);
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
