// The text printer's warning event: what a job reports about its pages
// without changing them reaches the handler, travels with the pages to the
// preview window, and never reaches paper or file.

#include "platform/core/exception.h"
#include "platform/textprint/rdprint.h"
#include "platform/textprint/text_preview_dialog.h"
#include "tests/textprint/recording_presenter.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

namespace vorna {

// gtest prints TTextJobWarning values in failure messages through this. It sits in namespace vorna
// itself, not in the unnamed one, so argument-dependent lookup finds it.
void PrintTo(const TTextJobWarning& w, std::ostream* os)
{
    *os << "page " << w.page << ": " << w.message.toStdString();
}

namespace {

using Warnings = QList<TTextJobWarning>;

// A job of `pages` pages, one text on each, with a warning on each page named
// in `warnOn` (from 1).
struct Job {
    int pages;
    // Page numbers may repeat, and each entry adds one more warning on that page.
    QList<int> warnOn;
};

TEST(JobWarnings, ReachTheHandlerAndThePreviewWithTheirPage)
{
    struct Case {
        const char* what;
        Job job;
        Warnings expected;
    };
    // The third case warns twice on page 3 and expects both, in order, so duplicates are kept.
    const Case cases[] = {
        {"none", {2, {}}, {}},
        {"first page", {1, {1}}, {{1, QStringLiteral("aviso 1")}}},
        {"later pages, in order", {3, {2, 3, 3}},
         {{2, QStringLiteral("aviso 2")}, {3, QStringLiteral("aviso 3")}, {3, QStringLiteral("aviso 3")}}},
    };
    // One printer serves every case. With a presenter set and Preview on, EndJob hands the
    // document to the presenter rather than writing an output.
    TRDprint printer;
    RecordingPresenter presenter;
    printer.setPreviewPresenter(&presenter);
    printer.OpcoesPreview().Preview = true;
    Warnings fired;
    int positionErrors = 0;
    printer.setWarningHandler([&](const TTextJobWarning& w) { fired << w; });
    // Counts position errors to show that warnings never go through the error event and that every
    // text here was placed.
    printer.setErrorHandler([&](const TTextPositionError&) { ++positionErrors; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fired.clear();
        printer.StartJob();
        EXPECT_TRUE(printer.document().warnings.isEmpty()); // nothing left from the last job
        for (int p = 1; p <= c.job.pages; ++p) {
            if (p > 1)
                printer.NextPage();
            printer.PutText(p, 1, QStringLiteral("página %1").arg(p));
            for (int w : c.job.warnOn)
                if (w == p)
                    printer.Warn(QStringLiteral("aviso %1").arg(p));
        }
        EXPECT_EQ(fired, c.expected); // as they happen, before the job ends
        printer.EndJob();
        // After EndJob the document stays readable and keeps its warnings, and the presenter's
        // copy carries the same list.
        EXPECT_EQ(printer.document().warnings, c.expected);
        EXPECT_EQ(presenter.shown.warnings, c.expected);
    }
    EXPECT_EQ(positionErrors, 0);
}

TEST(JobWarnings, OutsideAJobAreRefused)
{
    TRDprint printer;
    RecordingPresenter presenter;
    printer.setPreviewPresenter(&presenter);
    printer.OpcoesPreview().Preview = true;
    int fired = 0;
    printer.setWarningHandler([&](const TTextJobWarning&) { ++fired; });
    // Warn throws both before any job and after EndJob, and the handler is not called in either
    // case.
    EXPECT_THROW(printer.Warn(QStringLiteral("sem trabalho")), Exception);
    printer.StartJob();
    printer.EndJob();
    EXPECT_THROW(printer.Warn(QStringLiteral("depois do trabalho")), Exception);
    EXPECT_EQ(fired, 0);
}

TEST(JobWarnings, NeverReachTheOutput)
{
    QTemporaryDir dir;
    struct Case {
        TTextOutput::Kind kind;
        const char* name;
    };
    for (Case c : {Case{TTextOutput::Kind::Text, "dump"}, Case{TTextOutput::Kind::EscP, "escp"}}) {
        SCOPED_TRACE(c.name);
        QByteArray written[2];
        // Each kind writes the same job twice from a fresh printer, first without and then with a
        // warning, each to its own file. Equal, non-empty bytes show that the warning left the
        // output unchanged.
        for (int warn = 0; warn < 2; ++warn) {
            TRDprint printer;
            // File names such as dump_0 and escp_1 keep the two runs and the two kinds apart.
            const QString path = dir.filePath(QStringLiteral("%1_%2").arg(QLatin1String(c.name)).arg(warn));
            printer.setOutput({c.kind, path, {}});
            printer.StartJob();
            printer.PutText(3, 5, QStringLiteral("TOTAL 1.234,56"));
            if (warn)
                printer.Warn(QStringLiteral("o corpo passou dos totais"));
            printer.EndJob();
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            written[warn] = file.readAll();
        }
        EXPECT_FALSE(written[0].isEmpty());
        EXPECT_EQ(written[1], written[0]);
    }
}

TEST(JobWarnings, PreviewWindowShowsThemAboveThePage)
{
    struct Case {
        const char* what;
        Warnings warnings;
        QString bar; // empty: no bar
    };
    // Each warning becomes "Atenção (página N): message", and the warnings are joined by newlines
    // in the order given.
    const Case cases[] = {
        {"none", {}, QString()},
        {"two pages",
         {{1, QStringLiteral("Nota 5006: o corpo não cabe")}, {3, QStringLiteral("Nota 5010: idem")}},
         QStringLiteral("Atenção (página 1): Nota 5006: o corpo não cabe\nAtenção (página 3): Nota 5010: idem")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TTextDocument doc;
        // Three pages, only the first with text, so lastPage moves away from the page that holds
        // text.
        doc.pages = {TTextPage{{{1, 1, QStringLiteral("a"), 0, {}}}}, TTextPage{}, TTextPage{}};
        doc.warnings = c.warnings;
        TTextPreviewDialog dialog(doc, {});
        // The dialog is shown first because isVisible is false for any widget of a hidden window.
        dialog.show();
        auto* bar = dialog.findChild<QLabel*>(QStringLiteral("lblAvisos"));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->isVisible(), !c.bar.isEmpty());
        EXPECT_EQ(dialog.warningText(), c.bar);
        // Still there on another page.
        dialog.lastPage();
        EXPECT_EQ(dialog.warningText(), c.bar);
    }
}

} // namespace
} // namespace vorna
