// `vorna-host lookup` and `export` as a script runs them: the real program
// on a copy of the demo database, without a display, answering the dialog
// through --search, --choose and --preview-png; every example the help and
// the README give, run through a real shell.

#include "tests/support/demo_fixture.h"
#include "tests/support/host_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using vorna::test::HostResult;

// Company 1's warehouses with two labelled columns, Código and Nome. The error cases expect these
// labels back in the column lists they print ("there are 2: 1 Código, 2 Nome"). Searching "câmara"
// leaves three rows: sorted by Nome, the first is 2 and the second is 9.
const QString kWarehouses = QStringLiteral(
    "select codigo_almoxarifado \"Código\", nome \"Nome\" from vorna_mat.almoxarifado where codigo_empresa = 1");
// The same warehouses with an unlabelled third column, ativo. The --active ATIVO case filters on
// it, so "câmara" then leaves only 1 and 2 instead of three rows.
const QString kWarehousesWithFlag = QStringLiteral(
    "select codigo_almoxarifado \"Código\", nome \"Nome\", ativo from vorna_mat.almoxarifado where codigo_empresa = 1");

// Each test gets a fresh copy of the demo database in demo and a temporary folder out for pictures
// and workbooks. Both go away with the fixture, so cases never see each other's files.
class LookupCommandTest : public testing::Test {
protected:
    // Takes the list by value so it can append --db and the demo folder without touching the
    // caller's list. The database option therefore always comes after everything the case passed.
    HostResult host(QStringList args) {
        args << QStringLiteral("--db") << demo.folder();
        return vorna::test::runHost(args, out);
    }
    // A path inside out, so every picture or workbook a case writes lies in the folder removed
    // with the fixture.
    QString file(const QString& name) const { return out.filePath(name); }
    // The products, counted through the program itself.
    QString productCount() {
        // Counts through the host's own sql command. The refusal test takes this count before and
        // after its cases, so comparing the two shows whether any refused statement reached the
        // table.
        const HostResult r = host({"sql", "select count(*) n from vorna_ven.produto"});
        // EXPECT rather than ASSERT, because gtest's fatal assertions only compile in functions
        // returning void.
        EXPECT_EQ(r.code, 0) << r.errText().toStdString();
        // The whole printed result, header included, compared as text. No number is parsed from
        // it.
        return r.outText();
    }

    vorna::test::DemoDatabase demo;
    QTemporaryDir out;
};

// Drops empty pieces, so a trailing newline adds nothing: "1\n3\n" gives {"1", "3"}, which matches
// the printed list of the two-ticked case.
QStringList lines(const QString& text) { return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

} // namespace

TEST_F(LookupCommandTest, ASearchRunsUnattendedAndPrintsTheChosenRow) {
    // One unattended lookup per row: the dialog kind, its options, the lines expected on standard
    // output, and the bound search value the trace must show. For example, "câmara" with --order
    // Nome and --choose 2 prints 9 and traces ":pesquisa_valor = %CÂMARA%".
    const struct {
        const char* name;
        QStringList args;
        QStringList printed;
        QString bound;  // the search value as the trace shows it bound; empty: not asked
    } cases[] = {
        // "câmara" typed finds "Câmara" stored: Upper maps the accent too.
        {"second of three, by name", {"global5", "--search", "câmara", "--choose", "2", "--order", "Nome", "--sql", kWarehouses},
         {"9"}, ":pesquisa_valor = %CÂMARA%"},
        {"the first without --choose", {"global5", "--search", "câmara", "--order", "Nome", "--sql", kWarehouses},
         {"2"}, ""},
        {"the twin, searching the third column", {"global2", "--field", "3", "--result", "2", "--search", "padrão", "--choose", "2",
          "--sql", "select numero_tabela \"Número Tabela\", codigo_empresa \"Empresa\", descricao \"Descrição\" "
                   "from vorna_ven.tabela_preco where tipo_preco = 'UN'"},
         {"3"}, ":pesquisa_valor = %PADRÃO%"},
        {"the simple lookup, by the start", {"global", "--word-search", "--search", "frango", "--operator", "2", "--result", "2",
          "--sql", "select codigo_produto, descricao from vorna_ven.produto where upper(descricao) like :WordSearch"},
         {"FRANGO INTEIRO RESFRIADO A VÁCUO"}, ":WordSearch = FRANGO%"},
        {"two rows ticked", {"report", "--multiple", "--choose", "1,3", "--sql",
          "select 0 sel, numero_tabela \"Número\", descricao \"Descrição\" from vorna_ven.tabela_preco where codigo_empresa = 1"},
         {"1", "3"}, ""},
        // Only the active warehouses: 1 and 2, not 9.
        {"active ones only", {"report", "--active", "ATIVO", "--search", "câmara", "--choose", "2", "--sql", kWarehousesWithFlag},
         {"2"}, ""},
        // One row left: the dialog chooses it itself.
        {"one row", {"report", "--search", "expedição", "--sql", kWarehousesWithFlag}, {"3"}, ""},
    };
    // Every case runs on the same demo copy. None of them writes, so their order does not matter.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // --trace-sql makes the host echo each statement with its bound values; host() then adds
        // --db after it.
        const HostResult r = host(QStringList{"lookup"} << c.args << "--trace-sql");
        // A failing exit code stops the whole test here, so later cases are not run after the
        // first one that fails.
        ASSERT_EQ(r.code, 0) << r.errText().toStdString();
        // The output is the choice alone; the statements go to the error stream.
        EXPECT_EQ(lines(r.outText()), c.printed) << r.outText().toStdString();
        // The "SQL> " prefix shows the trace went to the error stream, not into the printed
        // choice.
        EXPECT_TRUE(r.errText().contains(QStringLiteral("SQL> "))) << r.errText().toStdString();
        // Only cases that search check a binding. The contains search binds the value upper-cased
        // and wrapped in %, while --word-search with --operator 2 binds "FRANGO%", matching from
        // the start.
        if (!c.bound.isEmpty()) {
            EXPECT_TRUE(r.errText().contains(c.bound)) << r.errText().toStdString();
        }
    }
}

TEST_F(LookupCommandTest, AnErrorEndsTheRunWithWhatTheErrorWindowSaid) {
    // A statement on a table the demo lacks, so every case except the column checks fails on the
    // server.
    const QString missing = QStringLiteral("select nada from vorna_ven.tabela_que_nao_existe");
    // The error window's text as the host repeats it, with the command's prefix in front.
    const QString translated = QStringLiteral("vorna-host lookup: Tabela do banco de dados não encontrada.");
    // Each case gives the dialog kind, the text the error stream must contain, and whether an
    // error window picture must be written.
    const struct {
        const char* name;
        QStringList args;
        QString said;           // on the error stream
        bool errorPicture;      // the error window is pictured
    } cases[] = {
        {"simple, pictured", {"global", "--word-search", "--sql", missing + " where nada like :WordSearch"}, translated, true},
        {"twin, pictured", {"global2", "--sql", missing}, translated, true},
        {"predicate, pictured", {"global5", "--sql", missing}, translated, true},
        {"predicate, searching", {"global5", "--search", "x", "--sql", missing}, translated, false},
        // The report lookup keeps its failures to itself; the host says why.
        {"report, pictured", {"report", "--sql", missing}, "vorna-host lookup: nothing chosen: no such table", false},
        // A search column the statement does not have: said before any dialog.
        {"no such search column", {"global5", "--field", "9", "--sql", kWarehouses},
         "The lookup has no column to search by 9; there are 2: 1 Código, 2 Nome", true},
        {"no such result column", {"global", "--result", "3", "--sql", kWarehouses}, "The lookup has no result column 3; there are 2: 1 Código, 2 Nome", true},
        {"no such row", {"global5", "--search", "câmara", "--choose", "4", "--sql", kWarehouses},
         "vorna-host lookup: the dialog shows 3 row(s), so there is no row 4 to choose", false},
    };
    // Numbers the pictures falha1.png, falha2.png and so on, one per case, so no case reads a
    // picture left by another.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString picture = file(QStringLiteral("falha%1.png").arg(++n));
        QStringList args = QStringList{"lookup"} << c.args;
        // Only runs without --search ask for a picture. Searching cases therefore never have a
        // file, which is why their errorPicture is false. The report case asks for one and still
        // expects none to be written.
        if (!args.contains(QStringLiteral("--search")))
            args << "--preview-png" << picture;
        const HostResult r = host(args);  // a run that never ends fails here
        // Every failure here ends with code 1. Refused statements in the next test end with 2
        // instead.
        EXPECT_EQ(r.code, 1) << r.errText().toStdString();
        EXPECT_TRUE(r.errText().contains(c.said)) << r.errText().toStdString();
        // The failure must not be reported as if the user had cancelled the dialog.
        EXPECT_FALSE(r.outText().contains(QStringLiteral("nothing chosen (cancelled)"))) << r.outText().toStdString();
        // The window a user would have seen is the error window.
        const QImage shown(picture);
        // A QImage loaded from a missing file is null. So a picture must exist exactly for the
        // cases marked errorPicture.
        EXPECT_EQ(shown.isNull(), !c.errorPicture);
        if (c.errorPicture) {
            // The error window's own size, which tells it apart from a lookup dialog picture.
            EXPECT_EQ(shown.size(), QSize(479, 208));
        }
    }
}

TEST_F(LookupCommandTest, OnlyAQueryIsRunAndAnythingElseIsRefusedBeforeIt) {
    // The product count before any case, compared again at the end.
    const QString before = productCount();
    // An empty count would make the final comparison pass whatever happened.
    ASSERT_FALSE(before.isEmpty());
    // A statement and the reason both commands must give for refusing it; an empty reason means
    // both must run it. The statement after "; --" lies in a comment, so that case still holds one
    // statement and runs.
    const struct {
        const char* name;
        QString sql;
        QString why;  // empty: run
    } cases[] = {
        {"delete", "delete from vorna_ven.produto", "it is a DELETE statement, not a query"},
        {"a query, then a delete", "select 1 a from dual; delete from vorna_ven.produto", "it holds more than one statement"},
        {"update behind a comment", "/* select */ update vorna_ven.produto set descricao = 'x'",
         "it is an UPDATE statement, not a query"},
        {"a WITH clause leading to a delete", "with x as (select 1 a from dual) delete from vorna_ven.produto",
         "it is a DELETE statement, not a query"},
        {"a block", "begin delete vorna_ven.produto; end;", "it is a BEGIN statement, not a query"},
        {"a query", "select codigo_produto, descricao from vorna_ven.produto", ""},
        {"a query ended by a semicolon", "select codigo_produto, descricao from vorna_ven.produto; -- a;b", ""},
        {"a query with a WITH clause", "with p as (select codigo_produto, descricao from vorna_ven.produto) "
                                       "select * from p", ""},
    };
    // Gives each case its own workbook, exportado1.xlsx and so on, so a file left by an earlier
    // case cannot count.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString workbook = file(QStringLiteral("exportado%1.xlsx").arg(++n));
        // export takes the statement as a plain argument; lookup takes it through --sql. Both see
        // the same text.
        const HostResult exported = host({"export", "--xlsx", workbook, c.sql});
        const HostResult looked = host({"lookup", "global5", "--choose", "1", "--sql", c.sql});
        // A query runs through both commands, and export writes its workbook.
        if (c.why.isEmpty()) {
            EXPECT_EQ(exported.code, 0) << exported.errText().toStdString();
            EXPECT_TRUE(QFileInfo::exists(workbook));
            EXPECT_EQ(looked.code, 0) << looked.errText().toStdString();
            // Skips the refusal checks meant for the rejected statements.
            continue;
        }
        // A refused statement ends with code 2 on both commands. Each gives the same reason after
        // its own prefix, e.g. "vorna-host export: only a query is exported; it holds more than
        // one statement".
        EXPECT_EQ(exported.code, 2);
        EXPECT_TRUE(exported.errText().contains(QStringLiteral("vorna-host export: only a query is exported; ") + c.why))
            << exported.errText().toStdString();
        // Refused before anything runs, so no workbook is created.
        EXPECT_FALSE(QFileInfo::exists(workbook));
        EXPECT_EQ(looked.code, 2);
        EXPECT_TRUE(looked.errText().contains(QStringLiteral("vorna-host lookup: --sql takes a query; ") + c.why))
            << looked.errText().toStdString();
    }
    // The same count after all cases, so none of the refused deletes reached the products.
    EXPECT_EQ(productCount(), before);
}

namespace {

// The examples of a text: each begins with a line that starts with
// `command` (after blanks) and runs to the next such line, a comment line,
// a blank line or the end.
QStringList examples(const QString& text, const QString& command) {
    // Examples collected so far, in the order they appear in the text.
    QStringList found;
    // The example being built; empty while the scan is between examples.
    QString current;
    // Splitting without dropping empty lines keeps blank lines, which end an example.
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        // Compared after trimming, so indented command lines in the README's code blocks also
        // start an example.
        const bool starts = trimmed.startsWith(command);
        // A new start, a blank line, a # comment or a ``` fence closes the current example.
        if (starts || trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')) || trimmed.startsWith(QLatin1String("```"))) {
            // Only a started example is kept, so a run of blank lines adds nothing.
            if (!current.isEmpty())
                found << current;
            current.clear();
        }
        // The start line is stored trimmed, and later lines are appended as they stand.
        // "vorna-host lookup global \" followed by an indented "--sql ..." stays one two-line
        // example the shell joins.
        if (starts)
            current = trimmed;
        else if (!current.isEmpty())
            current += QLatin1Char('\n') + line;
    }
    // An example running to the very end of the text has no line after it to close it.
    if (!current.isEmpty())
        found << current;
    return found;
}

} // namespace

TEST_F(LookupCommandTest, EveryExampleOfTheHelpAndTheReadmeRuns) {
    const HostResult help = host({"lookup", "--help"});
    ASSERT_EQ(help.code, 0);
    const QString helpText = help.outText();
    // Only the part from "Examples:" on is scanned, so the usage lines above it are not taken as
    // examples.
    const QStringList fromHelp = examples(helpText.mid(helpText.indexOf(QStringLiteral("Examples:"))),
                                          QStringLiteral("vorna-host lookup"));
    // The README is read from the source tree at test time, so an edited example is checked
    // without rebuilding.
    QFile readme(QStringLiteral(VORNA_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    QStringList fromReadme;
    // README examples call the demo script. Replacing its name with vorna-host turns
    // "scripts/run-demo.sh lookup global5 ..." into "vorna-host lookup global5 ...", which the
    // shell function below catches.
    for (QString e : examples(QString::fromUtf8(readme.readAll()), QStringLiteral("scripts/run-demo.sh lookup")))
        fromReadme << e.replace(QStringLiteral("scripts/run-demo.sh"), QStringLiteral("vorna-host"));
    // Lower bounds on both counts, so a parser that stopped finding examples fails here instead of
    // passing with nothing run.
    EXPECT_GE(fromHelp.size(), 4);
    EXPECT_GE(fromReadme.size(), 7);

    // The shell gets the program's path and the demo folder through VORNA_HOST and DB, which the
    // function in the script reads.
    QProcessEnvironment env = vorna::test::hostEnvironment(out);
    env.insert(QStringLiteral("VORNA_HOST"), QStringLiteral(VORNA_HOST_PROGRAM));
    env.insert(QStringLiteral("DB"), demo.folder());
    int n = 0;
    for (const QString& example : fromHelp + fromReadme) {
        SCOPED_TRACE(example.toStdString());
        // One picture per example; PNG is overwritten each time so the script writes to the
        // current one.
        const QString picture = file(QStringLiteral("exemplo%1.png").arg(++n));
        env.insert(QStringLiteral("PNG"), picture);
        // The example as a user pastes it into a shell, on the test's
        // database and with a picture instead of a display.
        const QString script = QStringLiteral("vorna-host() { \"$VORNA_HOST\" \"$@\" --db \"$DB\" --preview-png \"$PNG\"; }\n") +
                               example + QLatin1Char('\n');
        QProcess shell;
        shell.setProcessEnvironment(env);
        // The function named vorna-host hides any program of that name. It runs the built host
        // with the example's own arguments first, then --db and --preview-png, so no display is
        // needed.
        shell.start(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), script});
        const HostResult run = vorna::test::finishHost(shell);
        // Every published example must succeed as written.
        EXPECT_EQ(run.code, 0) << run.errText().toStdString();
        // The "vorna-host lookup:" prefix marks errors the command reports. The earlier tests show
        // it on each failure.
        EXPECT_FALSE(run.errText().contains(QStringLiteral("vorna-host lookup:"))) << run.errText().toStdString();
        // Each example shows its dialog, so --preview-png must have written a picture.
        EXPECT_FALSE(QImage(picture).isNull());
        // An example that neither searches nor chooses is expected to end as cancelled. One with
        // --search or --choose must not.
        const bool chooses = example.contains(QStringLiteral("--search")) || example.contains(QStringLiteral("--choose"));
        EXPECT_EQ(run.outText().contains(QStringLiteral("nothing chosen (cancelled)")), !chooses) << run.outText().toStdString();
    }
}
