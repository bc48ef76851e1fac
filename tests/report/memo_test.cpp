/*
 * Tests that a stretching database memo grows its detail band to fit its wrapped text, and that it
 * carries a text too long for one page onto later pages under the same header and footer. It also
 * tests that the memo keeps its height when stretching is off, and that the page count the print
 * dialog offers matches the printed PDF. The fixture builds one A4 report over a text query. Each
 * test adds records through data before calling PrintToDevices, so pages are made from the rows
 * present at that moment. memoLines reads the memo's text back from the made pages by the memo's
 * left edge.
 */
#include "platform/app/scripted_dialogs.h"
#include "platform/report/db_pipeline.h"
#include "platform/report/report.h"
#include "report_fixture.h"
#include "tests/support/snapshot.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vorna {
namespace {

// A detail band of 5 mm whose memo (4 mm high at 0.5 mm) grows it.
class MemoReport : public testing::Test {
protected:
    MemoReport()
    {
        TppPrinterSetup& page = report.PrinterSetup;
        page.PaperWidth = 210.0;
        page.PaperHeight = 297.0;
        page.MarginTop = page.MarginBottom = page.MarginLeft = page.MarginRight = 10.0;
        report.setDataPipeline(&pipeline);
        report.Header().Height = 10.0;
        report.Header().AddLabel(QStringLiteral("Inconsistências"), {0, 0, 100, 6});
        report.Footer().Height = 7.0;
        auto& number = report.Footer().Add<TppSystemVariable>();
        number.setBounds(150, 1, 40, 5);

        TppBand& detail = report.Detail();
        detail.Height = 5.0;
        detail.AddDBText(QStringLiteral("CURTO"), {0, 0.5, 30, 4}, ReportFont(8));
        memo = &detail.Add<TppDBMemo>();
        memo->DataField = QStringLiteral("LONGO");
        memo->Font = ReportFont(8);
        // With the 10 mm left margin the memo's text is drawn at left 110, the value memoLines
        // filters on.
        memo->setBounds(100, 0.5, 60, 4);
        auto& rule = detail.Add<TppLine>();
        rule.Position = TppLinePosition::lpBottom;
        rule.ParentHeight = true;
        rule.setBounds(0, 0, 190, 5);
    }

    // Builds count space-separated words of prefix, "palavra" and 1..count, e.g. words("a", 2)
    // gives "apalavra1 apalavra2"; distinct words let the tests check order and that no word is
    // lost or repeated.
    static QString words(const QString& prefix, int count)
    {
        QStringList w;
        for (int i = 1; i <= count; ++i)
            w << QStringLiteral("%1palavra%2").arg(prefix).arg(i);
        return w.join(QLatin1Char(' '));
    }

    // The memo's lines over every page, in order.
    QStringList memoLines() const
    {
        QStringList lines;
        // Sorting each page by top gives reading order whatever order the commands were recorded
        // in; the stable sort keeps equal tops in recorded order, and pages are taken one after
        // another.
        for (const TppPage& page : report.Pages()) {
            std::vector<TppDrawText> texts;
            for (const TppDrawCommand& c : page.commands) {
                if (const auto* t = std::get_if<TppDrawText>(&c); t && t->rect.left() == 110)
                    texts.push_back(*t);
            }
            std::stable_sort(texts.begin(), texts.end(),
                             [](const auto& a, const auto& b) { return a.rect.top() < b.rect.top(); });
            for (const auto& t : texts)
                lines << t.text;
        }
        return lines;
    }

    // Members are built in declaration order, so data must come before query and query before
    // pipeline; the tests add rows after construction and still expect them printed.
    test::ReportData data{0};
    std::unique_ptr<TQuery> query = data.query(QStringLiteral("select * from texto order by id"));
    TppDBPipeline pipeline{query.get(), QStringLiteral("Q_Relatorio")};
    TppReport report;
    TppDBMemo* memo = nullptr;
};

TEST_F(MemoReport, BandGrowsWithTheWrappedText)
{
    // The four records cover a one-line text, one that wraps over several lines, an empty text,
    // and a hard CRLF break inside a wrapped text.
    const QStringList texts = {QStringLiteral("curto"), words(QStringLiteral("a"), 40), QString(),
                               words(QStringLiteral("b"), 12) + QStringLiteral("\r\nsegunda linha")};
    for (int i = 0; i < texts.size(); ++i)
        data.addText(i + 1, QStringLiteral("chave%1").arg(i + 1), texts.at(i));
    report.PrintToDevices();
    ASSERT_EQ(report.PageCount(), 1);
    const TppPage& page = report.Pages().front();

    // Each band is its 5 mm plus whatever the memo's lines need beyond its 4 mm box; e.g. if
    // LineHeight were 1.5 mm, three lines need 4.5 mm and make the band 5.5 mm, while one line
    // leaves it at 5; an empty text counts as no lines.
    const double lh = memo->LineHeight();
    double top = 20.0;  // margin + header
    for (int i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        const auto key = test::textsEqual(page, QStringLiteral("chave%1").arg(i + 1));
        ASSERT_EQ(key.size(), 1u);
        // The key sits 0.5 mm below its band's top, as the fixture placed it.
        EXPECT_NEAR(key.front().rect.top(), top + 0.5, 1e-6);
        const QStringList lines = WrapText(memo->Font, texts.at(i), memo->Width);
        top += 5.0 + std::max(0.0, (texts.at(i).isEmpty() ? 0 : lines.size()) * lh - 4.0);
    }
    // Every word printed once, in order, no line wider than the memo.
    const QStringList printed = memoLines();
    QString all = texts.join(QLatin1Char(' '));
    all.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    // The empty record adds a doubled space and the CRLF becomes a space, so both sides are
    // simplified before the word streams are compared.
    EXPECT_EQ(printed.join(QLatin1Char(' ')).simplified(), all.simplified());
    // More lines than records shows the long texts really wrapped.
    EXPECT_GT(printed.size(), 6);
    for (const QString& line : printed)
        EXPECT_LE(TextWidthMm(memo->Font, line), memo->Width + 1e-6) << line.toStdString();
    // The text after the hard break prints as a line of its own.
    EXPECT_TRUE(printed.contains(QStringLiteral("segunda linha")));
}

TEST_F(MemoReport, TextLongerThanAPageGoesOnOverTheNextPages)
{
    data.addText(1, QStringLiteral("chave1"), QStringLiteral("antes"));
    const QString huge = words(QStringLiteral("x"), 900);
    data.addText(2, QStringLiteral("chave2"), huge);
    data.addText(3, QStringLiteral("chave3"), QStringLiteral("depois"));
    report.PrintToDevices();

    ASSERT_GE(report.PageCount(), 3);
    // Joining every memo line across pages must give the three texts back exactly, so no line is
    // lost or repeated at a page break and each break falls at a space.
    EXPECT_EQ(memoLines().join(QLatin1Char(' ')), QStringLiteral("antes ") + huge + QStringLiteral(" depois"));
    for (const TppPage& page : report.Pages()) {
        SCOPED_TRACE(page.absolutePageNo);
        // The header label and the footer's page number must both appear on each continuation
        // page, the number matching absolutePageNo.
        EXPECT_EQ(test::textsEqual(page, QStringLiteral("Inconsistências")).size(), 1u);
        EXPECT_EQ(test::textsEqual(page, QString::number(page.absolutePageNo)).size(), 1u);
        for (const TppDrawCommand& c : page.commands) {
            if (const auto* t = std::get_if<TppDrawText>(&c); t && t->rect.left() == 110) {
                EXPECT_LE(t->rect.bottom(), 297.0 - 10.0 - 7.0 + 1e-6);  // above the footer
            }
        }
    }
    // The key prints once, with the first part of its text.
    int keys = 0;
    for (const TppPage& page : report.Pages())
        keys += static_cast<int>(test::textsEqual(page, QStringLiteral("chave2")).size());
    // The band's other fields are not repeated on the pages the memo continues on.
    EXPECT_EQ(keys, 1);
    test::saveSnapshot(test::renderPage(report.Pages().at(1), 4.0), QStringLiteral("report_memo_page2"));
}

TEST_F(MemoReport, UnstretchedMemoKeepsItsHeight)
{
    // With Stretch off the band stays 5 mm, so the second key is at 20 + 5 + 0.5 = 25.5, and each
    // memo draws only what fits its box.
    memo->Stretch = false;
    data.addText(1, QStringLiteral("chave1"), words(QStringLiteral("a"), 40));
    data.addText(2, QStringLiteral("chave2"), QStringLiteral("b"));
    report.PrintToDevices();
    const auto second = test::textsEqual(report.Pages().front(), QStringLiteral("chave2"));
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NEAR(second.front().rect.top(), 25.5, 1e-6);
    EXPECT_EQ(memoLines().size(), 2);  // the first line of each
}

// The print dialog offers the report's pages before any is printed: they
// are made once, before it opens, and printed from what was made.
TEST_F(MemoReport, ThePrintDialogOffersAsManyPagesAsThePrintoutHas)
{
    data.addText(1, QStringLiteral("chave1"), QStringLiteral("antes"));
    data.addText(2, QStringLiteral("chave2"), words(QStringLiteral("x"), 900));
    // Records 3 to 60 get id % 7 * 9 words, from none to 54, e.g. id 10 gets 27, so band heights
    // vary and some texts are empty.
    for (int id = 3; id <= 60; ++id)
        data.addText(id, QStringLiteral("chave%1").arg(id), words(QStringLiteral("y"), id % 7 * 9));
    QTemporaryDir dir;
    for (const bool stretch : {true, false}) {
        SCOPED_TRACE(stretch);
        memo->Stretch = stretch;
        report.PrintToDevices();
        const int pages = report.PageCount();
        // Stretching spreads the 900-word text over pages, so that pass must reach at least four
        // pages.
        ASSERT_GE(pages, stretch ? 4 : 2);

        const QString path = dir.filePath(QStringLiteral("memo%1.pdf").arg(stretch));
        ScriptedDialogs dialogs;
        ScopedDialogs scope(dialogs);
        // The scripted answer sends the printout to path, whose PDF pages are then counted.
        dialogs.expectPrint({true, 0, 0, 1, path});
        report.DeviceType = TppDeviceType::Printer;
        ASSERT_TRUE(report.Print());
        ASSERT_EQ(dialogs.calls().size(), 1);
        // The dialog's highest page must equal the count already made, and printing must leave
        // that count unchanged.
        EXPECT_EQ(dialogs.calls().front().printRequest.maxPage, pages);
        EXPECT_EQ(test::pdfPageCount(path), pages);
        EXPECT_EQ(report.PageCount(), pages);
    }
}

} // namespace
} // namespace vorna
