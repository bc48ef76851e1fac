// Quemora-family forms have a fixed body: an invoice with more body lines
// than the form holds still prints as laid out, over the totals, and the
// job warns the user once for that invoice.

#include "tests/invoice_mirror/mirror_fixture.h"

#include "platform/app/modal_script.h"
#include "platform/textprint/text_preview_dialog.h"
#include "printing/invoice_mirror/mirror_layouts.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <ostream>

namespace vorna {
void PrintTo(const TTextJobWarning& w, std::ostream* os)
{
    *os << "page " << w.page << ": " << w.message.toStdString();
}
} // namespace vorna

using namespace vorna;
using namespace vorna::test;

namespace {

using BodyOverflow = MirrorTest;

QString overflowMessage(int invoice, int firstLine, int lastLine, int over)
{
    return QStringLiteral("Nota %1: o corpo não cabe no formulário (linhas %2 a %3); %4 linha(s) foram "
                          "impressas sobre os totais.")
        .arg(invoice).arg(firstLine).arg(lastLine).arg(over);
}

TEST_F(BodyOverflow, EachInvoiceWhoseBodyPassesTheTotalsIsWarnedOnceAndPrintsAsBefore)
{
    struct Case {
        const char* what;
        PrintRoutine routine;
        double company;
        const char* before; // a change to the demo data first, if any
        QList<int> invoices;
        QList<TTextJobWarning> warnings; // what the event got, in order
        const char* golden;              // the unchanged page, when one is kept
    };
    const Case cases[] = {
        {"quemora, 40 rows", ImprimeEspelhoQuemora, 2, nullptr, {5006},
         {{1, overflowMessage(5006, 21, 42, 21)}}, "quemora_5006.txt"},
        {"vessopalta, 40 rows", ImprimeEspelhoVessopalta, 2, nullptr, {5006},
         {{1, overflowMessage(5006, 21, 42, 21)}}, "vessopalta_5006.txt"},
        {"quemora, 13 items fit", ImprimeEspelhoQuemora, 1, nullptr, {1003}, {}, "quemora_1003.txt"},
        // 5004: 20 item rows (21 to 40), a blank line, observations from 42;
        // quemora adds its freight sentence below them.
        {"quemora, 20 rows and the freight sentence", ImprimeEspelhoQuemora, 2, nullptr, {5004},
         {{1, overflowMessage(5004, 21, 42, 2)}}, nullptr},
        {"vessopalta, 20 rows, one line too many", ImprimeEspelhoVessopalta, 2, nullptr, {5004},
         {{1, overflowMessage(5004, 21, 42, 1)}}, nullptr},
        {"vessopalta, 20 rows ending on the body's last line", ImprimeEspelhoVessopalta, 2,
         "DELETE FROM VORNA_FIS.OBSERVACAO_NOTA_SAIDA WHERE SEQUENCIAL_NOTA_SAIDA = 16 AND SEQUENCIA ="
         " (SELECT MAX(SEQUENCIA) FROM VORNA_FIS.OBSERVACAO_NOTA_SAIDA WHERE SEQUENCIAL_NOTA_SAIDA = 16)",
         {5004}, {}, nullptr},
        {"quemora, long body text fits", ImprimeEspelhoQuemora, 1, nullptr, {1005}, {}, nullptr},
        {"quemora, only the long one of three", ImprimeEspelhoQuemora, 2, nullptr, {5001, 5006, 5002},
         {{3, overflowMessage(5006, 21, 42, 21)}}, nullptr},
        // Last: the tenio grid stays on the printer after its job.
        {"tenio, 40 rows on the taller form", ImprimeEspelhoTenio, 2, nullptr, {5006},
         {{1, overflowMessage(5006, 31, 57, 16)}}, "tenio_5006.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setCompany(c.company);
        if (c.before)
            exec(QLatin1String(c.before));
        QList<TTextJobWarning> fired;
        printer().setWarningHandler([&fired](const TTextJobWarning& w) { fired << w; });
        const TTextDocument& doc = print(c.routine, c.invoices);
        EXPECT_EQ(fired, c.warnings);
        EXPECT_EQ(doc.warnings, c.warnings);
        EXPECT_EQ(presenter.shown.warnings, c.warnings);
        if (c.golden)
            expectGolden(doc, QLatin1String(c.golden));
    }
}

// What the count in the warning stands for: the body's lowest line (its
// last fiscal observation, below the 40 item rows of lines 21 to 60) less
// the last line the body has room for.
TEST_F(BodyOverflow, CountIsTheBodyLinesPastTheTotals)
{
    setCompany(2);
    const TTextPage page = printQuemora({5006}).pages.value(0);
    EXPECT_TRUE(textAt(page, 60, 5).has_value());
    EXPECT_FALSE(textAt(page, 61, 5).has_value());
    int lastObservation = 0;
    for (const TPlacedText& t : page.texts)
        if (t.col == 9 && t.text.startsWith(QLatin1String("Valor aproximado dos tributos")))
            lastObservation = t.line;
    ASSERT_GT(lastObservation, 60);
    ASSERT_EQ(printer().document().warnings.size(), 1);
    EXPECT_EQ(printer().document().warnings[0].message, overflowMessage(5006, 21, 42, lastObservation - 42));
}

// The real preview window, answered through the modal script: the warning
// stands above the page; an invoice that fits shows no bar.
TEST_F(BodyOverflow, PreviewWindowShowsTheWarning)
{
    struct Case {
        double company;
        int invoice;
        QString bar;
    };
    const Case cases[] = {
        {2, 5006, QStringLiteral("Atenção (página 1): ") + overflowMessage(5006, 21, 42, 21)},
        {1, 1003, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.invoice);
        setCompany(c.company);
        printer().setPreviewPresenter(nullptr);
        ModalScript modal;
        bool shown = false;
        bool barVisible = false;
        QString barText;
        QString dialogText;
        modal.expect([&](QWidget* window) {
            auto* dialog = qobject_cast<TTextPreviewDialog*>(window);
            ASSERT_NE(dialog, nullptr);
            shown = true;
            auto* bar = dialog->findChild<QLabel*>(QStringLiteral("lblAvisos"));
            ASSERT_NE(bar, nullptr);
            barVisible = bar->isVisible();
            barText = bar->text();
            dialogText = dialog->warningText();
            dialog->findChild<QPushButton*>(QStringLiteral("btnFechar"))->click();
        });
        printQuemora({c.invoice});
        EXPECT_TRUE(shown);
        EXPECT_EQ(modal.pendingAnswers(), 0);
        EXPECT_EQ(barVisible, !c.bar.isEmpty());
        EXPECT_EQ(dialogText, c.bar);
        if (!c.bar.isEmpty()) {
            EXPECT_EQ(barText, c.bar);
        }
    }
}

} // namespace
