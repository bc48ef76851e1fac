/*
 * Exercises TRDprint: its grid settings, the job cycle of StartJob, PutText or PutStyledText,
 * NextPage and EndJob, the event for bad start positions, and where EndJob delivers the pages. The
 * fixture gives each test a printer whose preview goes to a RecordingPresenter and whose output is
 * a text dump file in a temporary directory. With preview off, EndJob writes that file. With
 * preview on, EndJob hands the document to the presenter, whose print callback writes the file.
 * Calls outside an open job, a second StartJob and failed delivery throw, after which the printer
 * is free for a new job.
 */
#include "platform/textprint/rdprint.h"

#include "platform/core/exception.h"
#include "platform/textprint/text_dump.h"
#include "recording_presenter.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vorna {
namespace {

using namespace TextStyle;

QString readFile(const QString& path)
{
    QFile file(path);
    // The file is decoded as UTF-8. A file that cannot be opened reads as an empty string, so a
    // missing output fails a comparison rather than the test run.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class RDprintTest : public ::testing::Test {
protected:
    RDprintTest()
    {
        printer.setPreviewPresenter(&presenter);
        printer.setOutput({TTextOutput::Kind::Text, dir.filePath(QStringLiteral("job.txt")), {}});
    }

    // Members are built in order: dir exists before the constructor names a file in it, and
    // printer is destroyed before the presenter it points to.
    QTemporaryDir dir;
    RecordingPresenter presenter;
    TRDprint printer;
};

TEST_F(RDprintTest, SettingsReadBackAndRejectEmptyOrHugeGrids)
{
    printer.setTamanhoQteLinhas(100);
    printer.setTamanhoQteColunas(165);
    printer.setTamanhoQteLPP(TTamanhoQteLPP::Oito);
    printer.setFonteTamanhoPadrao(TFonteTamanho::S20cpp);
    printer.OpcoesPreview().Preview = true;
    EXPECT_EQ(printer.TamanhoQteLinhas(), 100);
    EXPECT_EQ(printer.TamanhoQteColunas(), 165);
    EXPECT_EQ(printer.TamanhoQteLPP(), TTamanhoQteLPP::Oito);
    EXPECT_EQ(printer.FonteTamanhoPadrao(), TFonteTamanho::S20cpp);
    EXPECT_TRUE(printer.OpcoesPreview().Preview);

    // Zero lines and 1000 columns are refused with an exception, and the values set before, 100
    // and 165, stay.
    EXPECT_THROW(printer.setTamanhoQteLinhas(0), Exception);
    EXPECT_THROW(printer.setTamanhoQteColunas(1000), Exception);
    EXPECT_EQ(printer.TamanhoQteLinhas(), 100);
    EXPECT_EQ(printer.TamanhoQteColunas(), 165);
}

TEST_F(RDprintTest, JobCollectsPlacementsPageByPage)
{
    printer.StartJob();
    EXPECT_TRUE(printer.jobOpen());
    EXPECT_EQ(printer.pageCount(), 1);
    // PutText stores style 0 and an invalid QColor, while PutStyledText keeps the style and colour
    // it is given.
    printer.PutText(4, 5, QStringLiteral("EMPRESA"));
    printer.PutStyledText(5, 60, QStringLiteral("000042"), Expanded, QColor(Qt::blue));
    // NextPage starts page 2, and later placements go there.
    printer.NextPage();
    printer.PutStyledText(1, 1, QStringLiteral("segunda"), Cpi17);

    const TTextDocument& doc = printer.document();
    ASSERT_EQ(doc.pageCount(), 2);
    EXPECT_EQ(doc.pages[0].texts,
              (QList<TPlacedText>{{4, 5, QStringLiteral("EMPRESA"), 0, QColor()},
                                  {5, 60, QStringLiteral("000042"), Expanded, QColor(Qt::blue)}}));
    EXPECT_EQ(doc.pages[1].texts, (QList<TPlacedText>{{1, 1, QStringLiteral("segunda"), Cpi17, QColor()}}));
}

TEST_F(RDprintTest, OnlyOneJobAtATimeAndNoCallsOutsideAJob)
{
    // Before StartJob, each job call throws.
    EXPECT_THROW(printer.PutText(1, 1, QStringLiteral("x")), Exception);
    EXPECT_THROW(printer.NextPage(), Exception);
    EXPECT_THROW(printer.EndJob(), Exception);

    printer.StartJob();
    printer.PutText(1, 1, QStringLiteral("first"));
    EXPECT_THROW(printer.StartJob(), Exception);
    // The refused second job leaves the open one as it was.
    EXPECT_EQ(printer.document().pages[0].texts.size(), 1);
    printer.EndJob();
    EXPECT_FALSE(printer.jobOpen());
    EXPECT_NO_THROW(printer.StartJob());
}

struct PositionCase {
    int line;
    int col;
    bool placed;
};

TEST_F(RDprintTest, StartPositionOutsideTheGridGoesToTheErrorEvent)
{
    const PositionCase cases[] = {
        {1, 1, true},   {999, 80, true}, {150, 5, true}, // below the page but inside the grid
        {0, 1, false},  {1000, 1, false}, {1, 0, false}, {1, 81, false}, {-3, -3, false},
    };
    QList<TTextPositionError> errors;
    printer.setErrorHandler([&](const TTextPositionError& e) { errors.append(e); });
    for (const PositionCase& c : cases) {
        // Each case opens its own job, so pages[0] holds only that case's text.
        printer.StartJob();
        errors.clear();
        printer.PutStyledText(c.line, c.col, QStringLiteral("texto"), Bold);
        SCOPED_TRACE(::testing::Message() << c.line << ", " << c.col);
        EXPECT_EQ(printer.document().pages[0].texts.size(), c.placed ? 1 : 0);
        ASSERT_EQ(errors.size(), c.placed ? 0 : 1);
        if (!c.placed) {
            EXPECT_EQ(errors[0].line, c.line);
            EXPECT_EQ(errors[0].col, c.col);
            EXPECT_EQ(errors[0].text, QStringLiteral("texto"));
        }
        printer.EndJob();
    }
}

TEST_F(RDprintTest, WithoutErrorHandlerBadPositionsAreDroppedSilentlyAndTextsNeverCut)
{
    printer.StartJob();
    EXPECT_NO_THROW(printer.PutText(1, 81, QStringLiteral("fora")));
    // Column 78 leaves 3 cells on an 80-column line, yet the whole text is stored.
    printer.PutText(1, 78, QStringLiteral("longer than the line"));
    printer.EndJob();
    EXPECT_EQ(printer.document().pages[0].texts,
              (QList<TPlacedText>{{1, 78, QStringLiteral("longer than the line"), 0, QColor()}}));
}

TEST_F(RDprintTest, GridInForceAtStartHoldsForTheWholeJob)
{
    printer.setTamanhoQteColunas(100);
    printer.StartJob();
    printer.setTamanhoQteColunas(50);
    printer.setFonteTamanhoPadrao(TFonteTamanho::S20cpp);
    // Column 90 is checked against the 100 columns in force at StartJob, not the 50 set later, and
    // the default size likewise stays 10 cpi until the next job.
    printer.PutText(1, 90, QStringLiteral("kept"));
    EXPECT_EQ(printer.document().grid.columns, 100);
    EXPECT_EQ(printer.document().grid.defaultSize, TFonteTamanho::S10cpp);
    printer.EndJob();

    printer.StartJob();
    // The next job takes the 50 columns, so column 90 is dropped.
    printer.PutText(1, 90, QStringLiteral("dropped"));
    EXPECT_TRUE(printer.document().pages[0].texts.isEmpty());
    EXPECT_EQ(printer.document().grid.defaultSize, TFonteTamanho::S20cpp);
}

TEST_F(RDprintTest, EndJobWritesTheOutputAndKeepsThePagesReadable)
{
    printer.setTamanhoQteLinhas(2);
    printer.StartJob();
    printer.PutText(2, 3, QStringLiteral("Total"));
    printer.NextPage();
    printer.PutText(1, 1, QStringLiteral("fim"));
    printer.EndJob();

    // Preview is off, so the presenter is not called.
    EXPECT_EQ(presenter.calls, 0);
    // With two lines per page, page 1 is a blank line and then "Total" after two blanks for column
    // 3. The page-2 separator follows, then "fim", then a blank second line.
    EXPECT_EQ(readFile(printer.output().path),
              QStringLiteral("\n  Total\n==== página 2 ====\nfim\n\n"));
    // The finished job's pages stay countable until StartJob resets them to one page.
    EXPECT_EQ(printer.pageCount(), 2);
    printer.StartJob();
    EXPECT_EQ(printer.pageCount(), 1);
}

TEST_F(RDprintTest, PreviewShowsThePagesAndItsPrintCommandWritesTheOutput)
{
    printer.OpcoesPreview().Preview = true;
    printer.StartJob();
    printer.PutText(1, 1, QStringLiteral("prévia"));
    printer.EndJob();
    ASSERT_EQ(presenter.calls, 1);
    EXPECT_EQ(dumpPage(presenter.shown, 0).front(), QStringLiteral("prévia"));
    // Showing the preview writes nothing.
    EXPECT_FALSE(QFile::exists(printer.output().path));

    // pressPrint makes the presenter call the print command it was given, and that command writes
    // the file.
    presenter.pressPrint = true;
    printer.StartJob();
    printer.PutText(1, 1, QStringLiteral("impressa"));
    printer.EndJob();
    EXPECT_TRUE(readFile(printer.output().path).startsWith(QStringLiteral("impressa\n")));
}

struct FailureCase {
    const char* name;
    bool preview;
    TTextOutput output;
};

// Whatever fails while a job is delivered, the printer is free for the next
// job and the failure reaches the caller.
TEST_F(RDprintTest, FailedOutputStillFreesTheJob)
{
    // A path under folders that do not exist, so opening it fails.
    const QString missing = dir.filePath(QStringLiteral("no/such/folder/out"));
    const FailureCase cases[] = {
        {"text file", false, {TTextOutput::Kind::Text, missing, {}}},
        {"escp file", false, {TTextOutput::Kind::EscP, missing, {}}},
        {"pdf file", false, {TTextOutput::Kind::Pdf, missing, {}}},
        {"no file named", false, {TTextOutput::Kind::Text, {}, {}}},
        {"unknown printer", false, {TTextOutput::Kind::Printer, {}, QStringLiteral("vorna-no-such-printer")}},
        {"preview window", true, {TTextOutput::Kind::Text, dir.filePath(QStringLiteral("ok.txt")), {}}},
    };
    // fail makes the presenter throw std::runtime_error, not Exception, hence EXPECT_ANY_THROW. It
    // matters only for the preview case.
    presenter.fail = true;
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        printer.OpcoesPreview().Preview = c.preview;
        printer.setOutput(c.output);
        printer.StartJob();
        printer.PutText(1, 1, QStringLiteral("x"));
        EXPECT_ANY_THROW(printer.EndJob());
        EXPECT_FALSE(printer.jobOpen());
        // The failed job's page is still counted after the job is freed.
        EXPECT_EQ(printer.pageCount(), 1);
    }
}

TEST_F(RDprintTest, BlankJobIsNotSentToThePrinter)
{
    printer.setOutput({TTextOutput::Kind::Printer, {}, QStringLiteral("vorna-no-such-printer")});
    printer.StartJob();
    printer.PutText(0, 1, QStringLiteral("dropped"));
    EXPECT_NO_THROW(printer.EndJob());
}

TEST_F(RDprintTest, EscPOutputGoesToItsFile)
{
    const QString path = dir.filePath(QStringLiteral("job.prn"));
    printer.setOutput({TTextOutput::Kind::EscP, path, {}});
    printer.StartJob();
    printer.PutText(1, 1, QStringLiteral("Açúcar"));
    printer.EndJob();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray raw = file.readAll();
    // The stream starts with the reset command, and the accented word arrives folded, followed by
    // CRLF and the form feed, since it is the page's only line.
    EXPECT_TRUE(raw.startsWith("\x1b@"));
    EXPECT_TRUE(raw.contains("Acucar\r\n\x0c"));
}

} // namespace
} // namespace vorna
