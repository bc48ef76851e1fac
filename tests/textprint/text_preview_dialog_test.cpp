/*
 * Tests the text-print preview dialog: page navigation with clamping at both ends, zoom scaling of
 * the rendered paper, a print callback that throws, and a full run where the printer opens the
 * dialog modally from EndJob. A helper builds a multi-page document of styled text placed by line
 * and column. The last test posts a zero-delay timer before EndJob, so it fires inside the modal
 * loop, drives the dialog, prints and closes it.
 */
#include "platform/textprint/text_preview_dialog.h"

#include "platform/core/exception.h"
#include "platform/textprint/preview_presenter.h"
#include "platform/textprint/rdprint.h"
#include "tests/support/snapshot.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace vorna {
namespace {

using namespace TextStyle;

TTextDocument invoiceLikeJob(int pages)
{
    TTextDocument doc;
    // 100 columns at 12 cpi, the same width the printer test sets with setTamanhoQteColunas(100)
    // and S12cpp.
    doc.grid = TGridSettings{66, 100, TTamanhoQteLPP::Seis, TFonteTamanho::S12cpp};
    for (int p = 1; p <= pages; ++p) {
        // Every page carries the same texts except the page number, zero-padded to six digits:
        // page 2 gives "000002".
        doc.pages.append(TTextPage{{
            {2, 5, QStringLiteral("FRIGORÍFICO EXEMPLO LTDA"), Expanded | Bold, {}},
            {2, 80, QStringLiteral("%1").arg(p, 6, 10, QLatin1Char('0')), Expanded, {}},
            {5, 5, QStringLiteral("1234567890123456789012345678901234567890"), 0, {}},
            {6, 5, QStringLiteral("Natureza: VENDA DE PRODUÇÃO DO ESTABELECIMENTO"), Cpi17, {}},
            {7, 5, QStringLiteral("Observação em 20 cpi, sublinhada"), Cpi20 | Underline, {}},
            {8, 5, QStringLiteral("Itálico em 15 cpi"), Cpi15 | Italic, {}},
            {10, 5, QStringLiteral("....+....1....+....2....+....3....+....4"), 0, {}},
        }});
    }
    return doc;
}

TEST(TextPreviewDialog, NavigatesPagesWithinTheJob)
{
    const TTextDocument doc = invoiceLikeJob(3);
    // No print callback is passed, and the test expects the print button to be disabled then.
    TTextPreviewDialog dialog(doc, {});
    auto* previous = dialog.findChild<QToolButton*>(QStringLiteral("btnAnterior"));
    auto* next = dialog.findChild<QToolButton*>(QStringLiteral("btnProxima"));
    ASSERT_TRUE(previous && next);

    // currentPage is zero-based while pageText counts from one, so index 2 reads "Página 3 de 3".
    EXPECT_EQ(dialog.pageText(), QStringLiteral("Página 1 de 3"));
    EXPECT_FALSE(previous->isEnabled());
    next->click();
    next->click();
    EXPECT_EQ(dialog.currentPage(), 2);
    EXPECT_EQ(dialog.pageText(), QStringLiteral("Página 3 de 3"));
    EXPECT_FALSE(next->isEnabled());
    // Navigation clamps: nextPage on the last page stays at 2, previousPage on the first stays at
    // 0.
    dialog.nextPage();
    EXPECT_EQ(dialog.currentPage(), 2);
    dialog.firstPage();
    dialog.previousPage();
    EXPECT_EQ(dialog.currentPage(), 0);
    EXPECT_FALSE(dialog.findChild<QPushButton*>(QStringLiteral("btnImprimir"))->isEnabled());
}

TEST(TextPreviewDialog, ZoomScalesThePaper)
{
    const TTextDocument doc = invoiceLikeJob(1); // 100 columns at 12 cpi: 8.33 inches
    TTextPreviewDialog dialog(doc, {});
    auto* paper = dialog.findChild<QLabel*>(QStringLiteral("paper"));
    ASSERT_TRUE(paper);
    EXPECT_EQ(dialog.zoomPercent(), 100);
    // At 100% the pixmap is about 800 px for 8.33 inches, roughly 96 px per inch; 200% doubles it.
    EXPECT_NEAR(paper->pixmap().width(), 800, 1);
    dialog.setZoomPercent(200);
    EXPECT_NEAR(paper->pixmap().width(), 1600, 1);
    // From 200, zoomOut lands on 150, a 50-point step; asking for 10 is raised to the 50 minimum.
    dialog.zoomOut();
    EXPECT_EQ(dialog.zoomPercent(), 150);
    dialog.setZoomPercent(10);
    EXPECT_EQ(dialog.zoomPercent(), 50);
}

TEST(TextPreviewDialog, FailedPrintIsToldInTheWindowAndKeepsItOpen)
{
    const TTextDocument doc = invoiceLikeJob(1);
    // The thrown message is shown with the "Falha ao imprimir: " prefix.
    TTextPreviewDialog dialog(doc, [] { throw Exception(QStringLiteral("sem papel")); });
    dialog.findChild<QPushButton*>(QStringLiteral("btnImprimir"))->click();
    EXPECT_EQ(dialog.statusText(), QStringLiteral("Falha ao imprimir: sem papel"));
}

// The real window through the printer, answered from a zero timer posted
// before the job ends, so the modal loop is running when the timer fires.
TEST(TextPreviewDialog, PrinterShowsTheRealPreviewModallyAndPrintsFromIt)
{
    QTemporaryDir dir;
    TRDprint printer;
    // With Preview on, EndJob shows the dialog; output goes to a text file in a temporary
    // directory.
    printer.OpcoesPreview().Preview = true;
    printer.setOutput({TTextOutput::Kind::Text, dir.filePath(QStringLiteral("job.txt")), {}});
    printer.setTamanhoQteColunas(100);
    printer.setFonteTamanhoPadrao(TFonteTamanho::S12cpp);
    printer.StartJob();
    const TTextDocument job = invoiceLikeJob(2);
    // Replays the helper's document through the printer API, calling NextPage only between pages.
    for (int p = 0; p < job.pageCount(); ++p) {
        if (p > 0)
            printer.NextPage();
        for (const TPlacedText& t : job.pages[p].texts)
            printer.PutStyledText(t.line, t.col, t.text, t.style);
    }

    QString seenPage;
    QString seenStatus;
    bool found = false;
    // The lambda captures locals by reference; they stay alive because it runs while EndJob is
    // still blocked in the modal loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TTextPreviewDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return; // nothing modal: EndJob has already returned
        found = true;
        dialog->nextPage();
        seenPage = dialog->pageText();
        test::saveSnapshot(dialog, QStringLiteral("textprint_preview"));
        dialog->print();
        seenStatus = dialog->statusText();
        // Closing through btnFechar ends the modal loop, letting EndJob return.
        dialog->findChild<QPushButton*>(QStringLiteral("btnFechar"))->click();
    });
    printer.EndJob();

    EXPECT_TRUE(found);
    EXPECT_FALSE(printer.jobOpen());
    EXPECT_EQ(seenPage, QStringLiteral("Página 2 de 2"));
    EXPECT_EQ(seenStatus, QStringLiteral("Páginas enviadas para a impressão."));
    QFile file(printer.output().path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The print from inside the dialog wrote both pages, so the page 2 separator must be in the
    // file.
    EXPECT_TRUE(file.readAll().contains("==== página 2 ===="));
}

} // namespace
} // namespace vorna
