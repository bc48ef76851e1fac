// The preview's page store: pages past the memory budget go to a temporary
// file and must come back exactly as they went in, in any order, with a
// full disk told while the report is made.

#include "platform/core/exception.h"
#include "platform/report/db_pipeline.h"
#include "platform/report/page_store.h"
#include "platform/report/report.h"
#include "platform/report/report_viewer.h"
#include "report_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>

namespace vorna {
namespace {

// Fills a square with one colour but sets the first pixel to a different, almost transparent
// value, so a store that dropped alpha or flattened the image to one colour would give back an
// unequal image.
QImage swatch(QRgb color, int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(color);
    image.setPixel(0, 0, qRgba(1, 2, 3, 4));
    return image;
}

// A page of every kind of command, its texts hostile: every script, a
// lone surrogate, an empty text, a 40,000-character line.
TppPage samplePage(int no, const QImage& shared)
{
    // Static so the list is built once for the many samplePage calls; the empty QString and the
    // lone high surrogate 0xD800 must survive the file unchanged.
    static const QStringList texts = {
        QStringLiteral("Picanha bovina kg"), QStringLiteral("नमस्ते दुनिया"), QStringLiteral("مرحبا بالعالم"),
        QStringLiteral("中文字符 🥩 emoji"), QString(), QString(QChar(0xD800)), QString(40000, QChar(u'ç')),
        QStringLiteral("Ελληνικά ß ı İ")};
    TppPage page;
    page.absolutePageNo = no;
    // Odd pages are portrait and even ones landscape with a fractional height, so paper size must
    // be kept per page and not rounded.
    page.paperSize = no % 2 ? QSizeF(210, 297) : QSizeF(297, 210.5);
    for (int i = 0; i < 40; ++i) {
        TppDrawText text;
        // Fractional coordinates such as 4.125 check that rectangles come back without lost
        // precision.
        text.rect = QRectF(i * 0.25, no + i * 4.125, 100.5, 5);
        text.font = ReportFont(8 + i % 5, i % 2, i % 3 == 0, i % 4 ? QStringLiteral("Arial") : QStringLiteral("Courier New"));
        text.color = QColor::fromRgb(i * 6, no % 256, 200, 255 - i);
        text.alignment = i % 3 ? Qt::AlignRight : Qt::AlignHCenter;
        // Offsetting by the page number and appending it makes every page's texts differ, so a
        // page read from the wrong place fails the comparison.
        text.text = texts.at((i + no) % texts.size()) + QString::number(no);
        page.commands.emplace_back(text);
    }
    page.commands.emplace_back(TppDrawLine{{1.5, 2.5}, {190.25, 2.5}, 0.5 + no, QColor(Qt::red)});
    // Odd pages carry an invalid QColor fill and even pages a grey one, so both the no-fill and
    // the fill case are stored.
    page.commands.emplace_back(TppDrawBox{{10, 20, 30, 40}, no % 2 ? QColor() : QColor(238, 238, 238), Qt::blue, 1.25});
    // Every page shares the same logo image, while the next image is a 3x3 swatch whose red
    // depends on the page.
    page.commands.emplace_back(TppDrawImage{{5, 5, 20, 20}, shared, true, false, true});
    page.commands.emplace_back(TppDrawImage{{25, 5, 20, 20}, swatch(qRgb(no % 256, 0, 0), 3), false, true, false});
    return page;
}

// Compares field by field so a failure names the command and field; an ASSERT here returns from
// this helper only, not from the calling test.
void expectSamePage(const TppPage& got, const TppPage& want)
{
    ASSERT_EQ(got.absolutePageNo, want.absolutePageNo);
    EXPECT_EQ(got.paperSize, want.paperSize);
    ASSERT_EQ(got.commands.size(), want.commands.size());
    for (size_t i = 0; i < want.commands.size(); ++i) {
        const TppDrawCommand& g = got.commands[i];
        const TppDrawCommand& w = want.commands[i];
        // The alternatives must match before std::get, which throws std::bad_variant_access on the
        // wrong one.
        ASSERT_EQ(g.index(), w.index()) << "command " << i;
        if (const auto* t = std::get_if<TppDrawText>(&w)) {
            const auto& u = std::get<TppDrawText>(g);
            EXPECT_EQ(u.rect, t->rect);
            EXPECT_EQ(u.font, t->font);
            EXPECT_EQ(u.color, t->color);
            EXPECT_EQ(u.alignment, t->alignment);
            EXPECT_EQ(u.text, t->text) << "command " << i;
        } else if (const auto* l = std::get_if<TppDrawLine>(&w)) {
            const auto& u = std::get<TppDrawLine>(g);
            EXPECT_EQ(u.from, l->from);
            EXPECT_EQ(u.to, l->to);
            EXPECT_EQ(u.weight, l->weight);
            EXPECT_EQ(u.color, l->color);
        } else if (const auto* b = std::get_if<TppDrawBox>(&w)) {
            const auto& u = std::get<TppDrawBox>(g);
            EXPECT_EQ(u.rect, b->rect);
            EXPECT_EQ(u.fill, b->fill);
            EXPECT_EQ(u.penColor, b->penColor);
            EXPECT_EQ(u.penWeight, b->penWeight);
        } else if (const auto* m = std::get_if<TppDrawImage>(&w)) {
            const auto& u = std::get<TppDrawImage>(g);
            EXPECT_EQ(u.rect, m->rect);
            EXPECT_EQ(u.image, m->image);
            EXPECT_EQ(u.stretch, m->stretch);
            EXPECT_EQ(u.center, m->center);
            EXPECT_EQ(u.maintainAspectRatio, m->maintainAspectRatio);
        }
    }
}

TEST(PageStore, PagesPastTheBudgetComeBackAsTheyWentInInAnyOrder)
{
    const QImage logo = swatch(qRgb(10, 120, 30), 64);
    struct Case {
        const char* name;
        qint64 budget;
        size_t spilled;
    };
    // The first page is always kept, whatever the budget; a page that
    // would pass the budget and every page after it go to the file.
    for (const Case& c : {Case{"everything in memory", qint64(1) << 30, 0}, Case{"only the first in memory", 1, 29},
                          Case{"a few in memory", 3 * 220 * 1024, 0}}) {
        SCOPED_TRACE(c.name);
        // The middle budget is 3 * 220 * 1024 = 675,840 bytes; its spilled count of 0 leaves the
        // exact number open and only requires some spill.
        TppPageStore store(c.budget);
        std::vector<TppPage> want;
        for (int no = 1; no <= 30; ++no) {
            want.push_back(samplePage(no, logo));
            store.push_back(samplePage(no, logo));
        }
        ASSERT_EQ(store.size(), 30u);
        // A zero spilled entry is read as unknown for any budget under 1 GiB, which then only
        // needs some spill; the 1 GiB budget must spill nothing.
        if (c.spilled > 0)
            EXPECT_EQ(store.spilled(), c.spilled);
        else if (c.budget < (qint64(1) << 30))
            EXPECT_GT(store.spilled(), 0u);
        else
            EXPECT_EQ(store.spilled(), 0u);

        // A page held stays whole while others are read.
        const std::shared_ptr<const TppPage> held = store.Page(29);
        // A fixed seed keeps the 120 random reads, which jump among kept and spilled pages, the
        // same on each run.
        QRandomGenerator random(7);
        for (int n = 0; n < 120; ++n) {
            const auto index = size_t(random.bounded(30));
            expectSamePage(*store.Page(index), want[index]);
        }
        // The page held before the reads must still match, so later Page calls must not change
        // what an earlier one handed out.
        expectSamePage(*held, want[29]);
        int no = 0;
        // Iteration yields the pages in push order, numbered 1 to 30.
        for (const TppPage& page : store)
            EXPECT_EQ(page.absolutePageNo, ++no);
        EXPECT_EQ(no, 30);
        // Index 30 is one past the last page and must throw the project's Exception.
        EXPECT_THROW(store.Page(30), Exception);

        // After clear the store holds no spilled pages, and a new first page is kept as in a fresh
        // store.
        store.clear();
        EXPECT_TRUE(store.empty());
        EXPECT_EQ(store.spilled(), 0u);
        store.push_back(samplePage(1, logo));
        expectSamePage(store.front(), want[0]);
    }
}

// The temporary folder is not a folder, or the disk fills up while pages
// are written: the store says so at once, naming the reason.
TEST(PageStore, AFileThatCannotBeWrittenIsToldWhileTheReportIsMade)
{
    const QImage logo = swatch(qRgb(10, 120, 30), 64);
    // TMPDIR is saved for restoring below; isNull tells an unset variable from an empty one.
    const QByteArray oldTmp = qgetenv("TMPDIR");
    {
        QTemporaryDir dir;
        // A regular file named as the temporary folder makes creating the spill file fail.
        const QString gone = dir.path() + QStringLiteral("/a-file");
        QFile file(gone);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        qputenv("TMPDIR", gone.toLocal8Bit());
        // With a budget of 1 the first page stays in memory, so the failure comes only with the
        // second push, the first page that goes to the file.
        TppPageStore store(1);
        store.push_back(samplePage(1, logo));
        try {
            store.push_back(samplePage(2, logo));
            ADD_FAILURE() << "a page went nowhere";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("cannot be created in ") + gone)) << e.what();
        }
    }
    oldTmp.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", oldTmp);

    // A file size limit stands in for a full disk: the write is refused
    // with EFBIG, as a full disk refuses it with ENOSPC.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Ignoring SIGXFSZ is needed because passing RLIMIT_FSIZE otherwise ends the process by
    // default; with it ignored the write just fails.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // The limit holds for every file this process writes until it is restored below.
    small.rlim_cur = 256 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool told = false;
    {
        TppPageStore store(1);
        try {
            for (int no = 1; no <= 100; ++no)
                store.push_back(samplePage(no, logo));
        } catch (const Exception& e) {
            told = e.message().contains(QStringLiteral("writing page"));
            EXPECT_TRUE(told) << e.what();
        }
        // The push that failed is not counted, so fewer than 100 pages are stored.
        EXPECT_LT(store.size(), 100u);
    }
    // The limit is restored before the signal handler, so no later write can raise SIGXFSZ while
    // it is handled by default.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    // Checked after both are restored, so a run where no exception came fails without leaving the
    // limits changed.
    EXPECT_TRUE(told);
}

// The viewer of a report bigger than its memory budget shows and prints
// the very pages it would show from memory.
TEST(PageStore, AViewerShowsThePagesPastTheBudgetAsFromMemory)
{
    test::ReportData data{400};
    // Builds the same report with the given budget, makes it through a viewer, and returns every
    // page's texts in page order.
    const auto texts = [&](qint64 budget) {
        std::unique_ptr<TQuery> query = data.query(QStringLiteral("select * from produto order by codigo"));
        TppDBPipeline pipeline{query.get()};
        TppReport report;
        report.PreviewMemoryBudget = budget;
        report.setDataPipeline(&pipeline);
        report.Header().Height = 15;
        report.Header().AddLabel(QStringLiteral("Tabela ç ñ 中文"), {0, 2, 190, 8}, ReportFont(16, true));
        report.Detail().Height = 8;
        report.Detail().AddDBText(QStringLiteral("DESCRICAO"), {0, 1, 100, 6}, ReportFont(12));
        report.Footer().Height = 8;
        report.Footer().Add<TppSystemVariable>().VarType = TppVarType::vtPageNo;
        TppViewer viewer;
        viewer.resize(800, 600);
        viewer.setReport(&report);
        viewer.GenerateReport();
        // Spilling must happen exactly when the budget is under 1 MiB, so the default budget keeps
        // this report in memory and a budget of 1 spills it.
        EXPECT_EQ(report.Pages().spilled() > 0, budget < 1024 * 1024);
        std::vector<QStringList> pages;
        viewer.LastPage();
        // Walking from the last page back to the first reads the pages out of order; inserting at
        // the front puts the texts back in page order.
        for (int no = viewer.PageCount(); no >= 1; --no) {
            viewer.GotoPage(no);
            // The status line must name the current page and the total at every step.
            EXPECT_EQ(viewer.Status(), QStringLiteral("Página %1 de %2").arg(no).arg(viewer.PageCount()));
            pages.insert(pages.begin(), test::pageTexts(report.Pages().at(size_t(no - 1))));
        }
        return pages;
    };
    const std::vector<QStringList> fromMemory = texts(TppPageStore::kDefaultMemoryBudget);
    const std::vector<QStringList> fromFile = texts(1);
    ASSERT_GT(fromMemory.size(), 10u);
    // The pages read through the file must carry exactly the texts of the in-memory ones, page by
    // page.
    EXPECT_EQ(fromFile, fromMemory);
}

} // namespace
} // namespace vorna
