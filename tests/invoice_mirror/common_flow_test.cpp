// The job frame every layout runs in, seen through the quemora layout.

#include "tests/invoice_mirror/mirror_fixture.h"

#include "platform/app/scripted_dialogs.h"
#include "platform/db/database_error.h"
#include "printing/invoice_mirror/mirror_flow.h"
#include "printing/invoice_mirror/mirror_layouts.h"

#include <QFile>
#include <QTemporaryDir>

using namespace vorna;
using namespace vorna::test;

namespace {

using CommonFlow = MirrorTest;

// Passes the numbers out of order, so the ascending page order can only come from the query's own
// ORDER BY and not from the order of the choice.
TEST_F(CommonFlow, ChosenInvoicesPrintOnePageEachInAscendingNumberFromLineOne)
{
    const TTextDocument& doc = printQuemora({1008, 1002, 1005});
    // One presenter call for three invoices shows that all chosen invoices share a single job,
    // with one page each.
    EXPECT_EQ(presenter.calls, 1);
    ASSERT_EQ(doc.pageCount(), 3);
    const QStringList expected = {"001002", "001005", "001008"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(textAt(doc.pages[i], 5, 148), expected[i]);
        EXPECT_EQ(doc.pages[i].texts.first().line, 4) << "page " << i + 1;
    }
    // The header query holds the extended statement, closed.
    const QStringList sql = form().Q_Imprime_Nota->SQL().lines();
    // The chosen numbers are not spelled into the statement. The header query gains a sub-select
    // on VORNA.CLAUSULA_IN under key 1, then the ORDER BY, and these two lines end its text.
    EXPECT_EQ(sql.mid(sql.size() - 2),
              QStringList({" AND NOTA_SAIDA.SEQUENCIAL_NOTA_SAIDA IN (SELECT NUMERO FROM VORNA.CLAUSULA_IN WHERE CHAVE = 1)",
                           " ORDER BY NOTA_SAIDA.NOTA_SAIDA"}));
    EXPECT_FALSE(form().Q_Imprime_Nota->Active());
    EXPECT_FALSE(printer().jobOpen());
}

TEST_F(CommonFlow, NoChosenInvoiceOpensAndClosesAJobWithoutText)
{
    // An empty choice still runs the routine to the end.
    hostForm->choose({});
    ImprimeEspelhoQuemora(hostForm->reference());
    EXPECT_EQ(presenter.calls, 1);
    // The job is opened and shown once even with nothing to print, as a single page without text.
    EXPECT_EQ(presenter.shown.pageCount(), 1);
    EXPECT_TRUE(presenter.shown.isBlank());
}

TEST_F(CommonFlow, CancelledPrintDialogOpensNoJobAndLeavesTheHostQueriesAlone)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("espelho.txt"));
    // With preview off and a text file as output, the job goes to the file and the print dialog is
    // asked first.
    printer().OpcoesPreview().Preview = false;
    printer().setOutput({TTextOutput::Kind::Text, out, {}});
    choose({1002});
    // Kept to show that the cancelled run did not extend the header query.
    const QStringList headerSql = form().Q_Imprime_Nota->SQL().lines();

    ScriptedDialogs dialogs;
    ScopedDialogs scoped(dialogs);
    ScriptedDialogs::PrintAnswer cancel;
    cancel.accepted = false;
    dialogs.expectPrint(cancel);
    // Records every statement sent to the database during the run. An empty trace means the cancel
    // came before any query was opened.
    TraceRecorder trace;
    ImprimeEspelhoQuemora(hostForm->reference());

    EXPECT_EQ(dialogs.calls().size(), 1);
    EXPECT_TRUE(trace.statements().isEmpty()) << trace.statements().join('\n').toStdString();
    EXPECT_EQ(form().Q_Imprime_Nota->SQL().lines(), headerSql);
    EXPECT_FALSE(form().Q_Imprime_Nota->Active());
    EXPECT_FALSE(form().Q_Item_Nota->Active());
    // The item query never received a template, since no invoice was reached.
    EXPECT_TRUE(form().Q_Item_Nota->SQL().lines().isEmpty());
    EXPECT_FALSE(printer().jobOpen());
    EXPECT_EQ(printer().pageCount(), 0);
    // Cancelling creates no output file at all, not even an empty one.
    EXPECT_FALSE(QFile::exists(out));
}

TEST_F(CommonFlow, AcceptedPrintDialogSendsTheJobToTheOutput)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("espelho.txt"));
    printer().OpcoesPreview().Preview = false;
    printer().setOutput({TTextOutput::Kind::Text, out, {}});
    ScriptedDialogs dialogs;
    ScopedDialogs scoped(dialogs);
    // The default answer, unlike the cancelled one above, lets the job reach the file.
    dialogs.expectPrint(ScriptedDialogs::PrintAnswer());
    printQuemora({1002, 1006});

    // With preview off nothing is shown. The pages go only to the file, which must then hold both
    // invoice numbers.
    EXPECT_EQ(presenter.calls, 0);
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("001002")));
    EXPECT_TRUE(text.contains(QStringLiteral("001006")));
}

TEST_F(CommonFlow, ErrorInTheMiddleOfAJobEndsItAndReachesTheCallerUnchanged)
{
    // The second invoice (origin M) takes its items from a broken template.
    form().Q_Item_Nota_Servico->SQL().setLines({QStringLiteral("SELECT * FROM VORNA_VEN.NAO_EXISTE WHERE 1 = :sequencial_nota_saida")});
    // Runs the broken template once on its own to learn the exact message the database gives. The
    // later comparison then shows that the routine rethrows it without rewording.
    QString direct;
    try {
        TQuery q;
        q.setDatabaseName(QStringLiteral("Data_Base"));
        q.SQL().Assign(form().Q_Item_Nota_Servico->SQL());
        q.ParamByName(QStringLiteral("sequencial_nota_saida")).setAsFloat(6);
        q.Open();
    } catch (const EDatabaseError& e) {
        direct = e.message();
    }
    ASSERT_FALSE(direct.isEmpty());

    choose({1002, 1006});
    try {
        ImprimeEspelhoQuemora(hostForm->reference());
        FAIL() << "the database error did not reach the caller";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), direct);
    }
    // Even when unwound by the error, the routine closes the job before the exception leaves it.
    EXPECT_FALSE(printer().jobOpen());
    // The job ended the usual way: the pages laid out so far were shown.
    ASSERT_EQ(presenter.calls, 1);
    // There are two pages although the second invoice failed: its page, with 001006 in the header
    // position, was laid out before the item query threw.
    ASSERT_EQ(presenter.shown.pageCount(), 2);
    EXPECT_EQ(textAt(presenter.shown.pages[0], 5, 148), QStringLiteral("001002"));
    EXPECT_EQ(textAt(presenter.shown.pages[1], 5, 148), QStringLiteral("001006"));
    // The printer takes the next job.
    form().Q_Item_Nota_Servico->SQL().setLines(vorna::demo::invoiceQuery(QStringLiteral("ITEM_NOTA_SERVICO")));
    EXPECT_NO_THROW(ImprimeEspelhoQuemora(hostForm->reference()));
    EXPECT_EQ(presenter.calls, 2);
}

TEST_F(CommonFlow, EveryLayoutEndsItsJobWhenAnInvoiceFails)
{
    struct Case {
        const char* layout;
        PrintRoutine routine;
    };
    const Case cases[] = {{"quemora", ImprimeEspelhoQuemora},
                          {"vessopalta", ImprimeEspelhoVessopalta},
                          {"tenio", ImprimeEspelhoTenio},
                          {"darnwick", ImprimeEspelhoDarnwick},
                          {"solmera", ImprimeEspelhoSolmera}};
    // Saved once so that each case can restore the working template after its failing run.
    const QStringList serviceItems = form().Q_Item_Nota_Servico->SQL().lines();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        // The second invoice (origin M) takes its items from a broken template.
        form().Q_Item_Nota_Servico->SQL().setLines({QStringLiteral("SELECT * FROM VORNA_VEN.NAO_EXISTE WHERE 1 = :sequencial_nota_saida")});
        // Presenter calls accumulate across the loop, so each case counts from this value.
        const int shown = presenter.calls;
        EXPECT_THROW(print(c.routine, {1002, 1006}), EDatabaseError);
        EXPECT_FALSE(printer().jobOpen());
        ASSERT_EQ(presenter.calls, shown + 1);
        EXPECT_EQ(presenter.shown.pageCount(), 2);
        EXPECT_FALSE(presenter.shown.pages[0].texts.isEmpty());
        // Restoring before the second run checks that the same routine prints both invoices again
        // right after the failure.
        form().Q_Item_Nota_Servico->SQL().setLines(serviceItems);
        EXPECT_NO_THROW(print(c.routine, {1002, 1006}));
        EXPECT_EQ(presenter.calls, shown + 2);
    }
}

TEST_F(CommonFlow, TextsOutsideTheGridAreReportedOrDroppedNeverPlaced)
{
    // Narrowing the grid to 140 columns pushes every position the layout uses at columns 148 and
    // 150 outside it.
    printer().setTamanhoQteColunas(140);
    QList<QPair<int, int>> reported;
    // Collects the line and column of each text the printer refuses.
    printer().setErrorHandler([&](const TTextPositionError& e) { reported << qMakePair(e.line, e.col); });
    const TTextDocument& doc = printQuemora({1002});
    for (const TPlacedText& t : doc.pages[0].texts)
        EXPECT_LE(t.col, 140) << t.text.toStdString();
    // Each of these positions lies past column 140 and must appear among the reported errors.
    for (auto pos : {qMakePair(5, 148), qMakePair(13, 150), qMakePair(15, 150), qMakePair(43, 148), qMakePair(45, 148),
                     qMakePair(52, 148), qMakePair(55, 150)})
        EXPECT_TRUE(reported.contains(pos)) << pos.first << "," << pos.second;

    // Without an error handler they are dropped silently.
    printer().setErrorHandler(nullptr);
    EXPECT_NO_THROW(ImprimeEspelhoQuemora(hostForm->reference()));
    EXPECT_FALSE(textAt(printer().document().pages[0], 5, 148).has_value());
}

TEST(RegistrationNumber, IndividualsAndCompanies)
{
    struct Case {
        const char* cgc;
        const char* tipo;
        const char* text;
    };
    // Type F uses the eleven-digit mask and J the fourteen-digit one. Any other type, such as E,
    // takes the eleven-digit mask over the first eleven digits, so "12345678000195" becomes
    // "123.456.780-00". Separators are placed even when digits run out: "1234" as J gives
    // "12.34./-", and an empty number gives "..-".
    const Case cases[] = {
        {"12345678901", "F", "123.456.789-01"},
        {"12345678000195", "J", "12.345.678/0001-95"},
        {"12345678000195", "E", "123.456.780-00"},
        {"1234", "J", "12.34./-"},
        {"", "F", "..-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mirror::RegistrationNumber(QString::fromLatin1(c.cgc), QString::fromLatin1(c.tipo)),
                  QString::fromLatin1(c.text));
}

TEST_F(CommonFlow, MissingFormIsAClearError)
{
    TF_Espelho_Nota_Saida* none = nullptr;
    // Both a pointer to a null form pointer and a null pointer itself are refused with an
    // exception instead of printing.
    EXPECT_THROW(ImprimeEspelhoQuemora(&none), Exception);
    EXPECT_THROW(ImprimeEspelhoQuemora(nullptr), Exception);
}

} // namespace
