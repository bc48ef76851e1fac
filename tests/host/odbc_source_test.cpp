// vorna-host --odbc: the same commands on the same demo database, once
// through the embedded driver and once through unixODBC, the SQLite ODBC
// driver and the demo routines loaded as an extension. What a user gets out
// of them must not depend on the road.

#include "tests/support/host_process.h"

#include "platform/db/connection.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs the same host commands on one demo copy two ways: embedded() through --db and odbc()
// through --odbc. Everything else in the two runs is the same.
class OdbcSourceTest : public testing::Test {
protected:
    // A path inside the fixture's temporary folder, removed with the test.
    QString file(const QString& name) const { return out.filePath(name); }

    // The connection string of the test's copy of the demo database.
    QString source(const QString& folder) const {
        // Database names the copy's VORNA.db, and LoadExt names the routines extension the driver
        // loads. NoCreat=1 asks the SQLite ODBC driver not to create a missing file. The refusal
        // tests reuse this string on a folder holding only VORNA.db.
        return QStringLiteral("DRIVER=%1;Database=%2/VORNA.db;LoadExt=%3;NoCreat=1")
            .arg(QStringLiteral(VORNA_SQLITE_ODBC_DRIVER), folder, QStringLiteral(VORNA_DEMO_ROUTINES_EXTENSION));
    }
    // Takes the arguments by value so --db can be appended without touching the caller's list.
    vorna::test::HostResult embedded(QStringList args) { return run(args << QStringLiteral("--db") << demo.folder()); }
    // The same arguments, ending in --odbc and a connection string to the same folder.
    vorna::test::HostResult odbc(QStringList args) {
        return run(args << QStringLiteral("--odbc") << source(demo.folder()));
    }
    // Empty when the file cannot be opened, so a missing output shows up as an empty comparison
    // value.
    static QByteArray contents(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The file with the time of the server's clock the darnwick layout
    // prints (HH:mm:ss) blanked out: the two runs cannot share the second.
    static QByteArray withoutClock(const QByteArray& bytes) {
        // Any HH:mm:ss-looking text, e.g. "14:07:59", becomes "hh:mm:ss" in both files. fromLatin1
        // and toLatin1 map each byte to one character and back, so printer control bytes and
        // accented text come through unchanged.
        static const QRegularExpression clock(QStringLiteral("[0-2][0-9]:[0-5][0-9]:[0-5][0-9]"));
        return QString::fromLatin1(bytes).replace(clock, QStringLiteral("hh:mm:ss")).toLatin1();
    }
    // The shared host environment for the output folder, plus the legal name, so both roads run
    // under the same settings.
    vorna::test::HostResult run(const QStringList& args) {
        QProcessEnvironment env = vorna::test::hostEnvironment(out);
        // Every layout prints without a configured legal name for solmera.
        env.insert(QStringLiteral("VORNA_SOLMERA_LEGAL_NAME"), QStringLiteral("ENTREPOSTO PAULISTA DE FRIOS LTDA"));
        return vorna::test::runHost(args, env);
    }

    vorna::test::DemoDatabase demo;
    QTemporaryDir out;
};

TEST_F(OdbcSourceTest, InvoiceMirrorsAreByteForByteThoseOfTheEmbeddedDriver) {
    // Each case is a layout, the invoices printed together and the output form; the output file's
    // path follows the form flag.
    const struct {
        const char* layout;
        const char* invoices;
        const char* output;  // --text or --escp
    } cases[] = {
        {"quemora", "1003,1005,1013", "--text"},   // fiscal list overflow, marchant load, FOB freight
        {"darnwick", "5005,5001,5012", "--text"},  // two pages, load charge row, long remark
        {"darnwick", "5006,5012", "--escp"},
        {"solmera", "9001,9004", "--text"},        // fiscal stamp, origin M
        {"tenio", "7001,7007", "--text"},          // discounts, ICMS on freight
        {"vessopalta", "7002,7009,7003", "--escp"},  // freight in the base, long observation, IPI
    };
    for (const auto& c : cases) {
        // Builds a file name from the case. darnwick, "5005,5001,5012" and "--text" give
        // "darnwick-5005_5001_5012-text", because mid(1) drops only the first dash.
        const QString name = QStringLiteral("%1-%2%3").arg(c.layout, QString(c.invoices).replace(u',', u'_'),
                                                          QString(c.output).mid(1));
        SCOPED_TRACE(name.toStdString());
        // The same argument list serves both runs; each copy gets its own output path appended.
        const QStringList args = {"mirror", c.layout, "--invoices", c.invoices, c.output};
        const vorna::test::HostResult a = embedded(QStringList(args) << file(name + QStringLiteral(".embedded")));
        ASSERT_EQ(a.code, 0) << a.errText().toStdString();
        const vorna::test::HostResult b = odbc(QStringList(args) << file(name + QStringLiteral(".odbc")));
        ASSERT_EQ(b.code, 0) << b.errText().toStdString();
        // The embedded output, clock blanked, is the reference. It must not be empty, or an empty
        // ODBC file would match it.
        const QByteArray expected = withoutClock(contents(file(name + QStringLiteral(".embedded"))));
        ASSERT_FALSE(expected.isEmpty());
        // EXPECT_TRUE on == keeps the failure message to the file's path rather than dumping the
        // bytes of both prints.
        EXPECT_TRUE(withoutClock(contents(file(name + QStringLiteral(".odbc")))) == expected)
            << "differs from the embedded driver's: " << file(name + QStringLiteral(".odbc")).toStdString();
    }
}

TEST_F(OdbcSourceTest, StatementsPrintAsOnTheEmbeddedDriver) {
    // Arguments after "sql" and the exit code both roads must give. Only the last two cases are
    // expected to fail, with code 1.
    const struct {
        QStringList args;  // after "sql"
        int code;
    } cases[] = {
        {{"select nota_saida, data_emissao, valor_total, tipo_frete from vorna_ven.nota_saida "
          "where sequencial_nota_saida < 6 order by 1"},
         0},
        {{"--company", "2", "select VORNA.PKG_VORNA.Get_Empresa E, user U, to_char(1234.5, '999G990D00') T, "
                             "VORNA.PERMISSAO_EMPRESA(5) P from dual"},
         0},
        {{"--param", "e=1", "select * from vorna_mat.v_almoxarifado where codigo_empresa = :e order by 1"}, 0},
        {{"select * from table(VORNA_MAT.PKG_SALDO_ESTOQUE.PPL_SALDO_ESTOQUE_ATUAL(1, 0, 1, sysdate))"}, 0},
        {{"BEGIN VORNA.PKG_VORNA.SET_EMPRESA(3); END;"}, 0},
        {{"update vorna_ven.nota_saida set observacoes = observacoes where sequencial_nota_saida < 4"}, 0},
        {{"BEGIN VORNA.PKG_VORNA.SET_EMPRESA(99); END;"}, 1},
        {{"select nada from dual"}, 1},
    };
    // Each case runs embedded first, then through ODBC, on the same copy. The update and
    // SET_EMPRESA cases therefore run twice on one database.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const vorna::test::HostResult a = embedded(QStringList{"sql"} + c.args);
        const vorna::test::HostResult b = odbc(QStringList{"sql"} + c.args);
        EXPECT_EQ(a.code, c.code) << a.errText().toStdString();
        EXPECT_EQ(b.code, c.code) << b.errText().toStdString();
        // Printed results must match exactly, formatting included.
        EXPECT_EQ(b.outText(), a.outText());
        // A database error reads the same; through ODBC the driver
        // manager's diagnostic heads it.
        const QString error = a.errText().section(QStringLiteral("vorna-host: "), 1).trimmed();
        // Keeps everything after the first "vorna-host: " on the embedded error stream. It must be
        // empty exactly when the case succeeds.
        EXPECT_EQ(error.isEmpty(), c.code == 0) << a.errText().toStdString();
        // The ODBC error must end with the same text. For the succeeding cases error is empty, and
        // any text ends with an empty string.
        EXPECT_TRUE(b.errText().trimmed().endsWith(error)) << b.errText().toStdString();
    }
}

TEST_F(OdbcSourceTest, PriceReportWorkbookHoldsTheCellsOfTheEmbeddedDriver) {
    // Read by openpyxl: the files themselves carry the time they were made.
    auto cells = [&](const QString& path) {
        // A Python script reads each workbook and prints its cells as JSON. Comparing the .xlsx
        // bytes would fail on the time stored in them.
        QProcess reader;
        reader.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(VORNA_READ_XLSX_SCRIPT), path});
        // EXPECT, not ASSERT, because the lambda returns a value. A reader that fails leaves an
        // empty document, which the check on expected below catches.
        EXPECT_TRUE(reader.waitForFinished(60000));
        return QJsonDocument::fromJson(reader.readAllStandardOutput());
    };
    // Companies, warehouse and tables as a user would give them. The workbook's path is appended
    // per road.
    const QStringList args = {"price-report", "--company", "1", "--warehouse", "0", "--tables", "1,2", "--xlsx"};
    const vorna::test::HostResult a = embedded(QStringList(args) << file(QStringLiteral("embedded.xlsx")));
    ASSERT_EQ(a.code, 0) << a.errText().toStdString();
    const vorna::test::HostResult b = odbc(QStringList(args) << file(QStringLiteral("odbc.xlsx")));
    ASSERT_EQ(b.code, 0) << b.errText().toStdString();
    const QJsonDocument expected = cells(file(QStringLiteral("embedded.xlsx")));
    ASSERT_FALSE(expected.isEmpty());
    // QJsonDocument equality compares every cell of the two workbooks.
    EXPECT_EQ(cells(file(QStringLiteral("odbc.xlsx"))), expected);
}

TEST_F(OdbcSourceTest, WindowsShowWhatTheyShowOnTheEmbeddedDriver) {
    // Each command's argument list ends at --preview-png; the picture path for each road is
    // appended.
    const struct {
        const char* name;
        QStringList args;  // the picture's file name follows
    } cases[] = {
        // The posting fails on the server; the translator opens the
        // inconsistency window over the rows the package recorded.
        {"post", {"post", "--invoice", "1003", "--preview-png"}},
        {"lookup", {"lookup", "global5", "--sql",
                    "select codigo_produto \"Código\", descricao \"Descrição\" from vorna_ven.produto",
                    "--preview-png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Separate pictures per road, e.g. post-embedded.png and post-odbc.png.
        const QString a = file(QStringLiteral("%1-embedded.png").arg(QLatin1String(c.name)));
        const QString b = file(QStringLiteral("%1-odbc.png").arg(QLatin1String(c.name)));
        const vorna::test::HostResult ra = embedded(QStringList(c.args) << a);
        ASSERT_EQ(ra.code, 0) << ra.errText().toStdString();
        const vorna::test::HostResult rb = odbc(QStringList(c.args) << b);
        ASSERT_EQ(rb.code, 0) << rb.errText().toStdString();
        // The printed text names the picture. Replacing the ODBC path with the embedded one leaves
        // that as the only expected difference.
        EXPECT_EQ(rb.outText().replace(b, a), ra.outText());  // but for the picture's name
        const QImage expected(a);
        ASSERT_FALSE(expected.isNull());
        // QImage equality compares pixels, so both windows must be drawn identically. EXPECT_TRUE
        // keeps the images out of the message.
        EXPECT_TRUE(QImage(b) == expected) << "differs: " << b.toStdString();
    }
}

TEST_F(OdbcSourceTest, TheHandoffGoesThroughTheSourceWithoutItsPassword) {
    // A password clause as appended to the connection string, and the text that must never appear.
    // In the braced case the value holds a semicolon, and the checked text lies after it.
    const struct {
        const char* password;  // as written in the connection string
        const char* secret;    // what must never show
    } cases[] = {
        {"PWD=Segredo42", "Segredo42"},
        {"pwd = {Se;gr=edo}}42}", "gr=edo"},  // braced, with a separator and a closing brace inside
        {"PASSWORD=Outro77", "Outro77"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        // attach with --trace-sql, so every statement is echoed. The password clause follows the
        // normal source after a semicolon.
        const vorna::test::HostResult r = vorna::test::runHost(
            {"attach", "--trace-sql", "--odbc", source(demo.folder()) + QStringLiteral(";") + QLatin1String(c.password)},
            out);
        ASSERT_EQ(r.code, 0) << r.errText().toStdString();
        // Both streams are joined, so the secret may show in neither.
        const QString said = r.outText() + r.errText();
        // The handoff must complete and leave no handoff rows, so the masking is checked on a run
        // that worked.
        EXPECT_TRUE(said.contains(QStringLiteral("DBSync handed over the session"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("handoff rows left: 0"))) << said.toStdString();
        // The password is shown masked as *** rather than left out.
        EXPECT_TRUE(said.contains(QStringLiteral("***"))) << said.toStdString();
        EXPECT_FALSE(said.contains(QLatin1String(c.secret))) << said.toStdString();
    }
}

TEST_F(OdbcSourceTest, ADataSourceNameOfOdbcIniAsTheReadmeShowsIt) {
    // An odbc.ini with one data source, vorna-demo, naming the driver as SQLite3 instead of by
    // path. Its other keys are the same as those of source().
    QFile ini(file(QStringLiteral("odbc.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[vorna-demo]\n"
                             "Description = Vorna demo database (SQLite ODBC driver, demo routines loaded)\n"
                             "Driver      = SQLite3\n"
                             "Database    = %1/VORNA.db\n"
                             "LoadExt     = %2\n"
                             "NoCreat     = 1\n"
                             "Timeout     = 5000\n")
                  .arg(demo.folder(), QStringLiteral(VORNA_DEMO_ROUTINES_EXTENSION))
                  .toUtf8());
    // Closed before the host runs, so all the written text is on disk.
    ini.close();
    QProcessEnvironment env = vorna::test::hostEnvironment(out);
    // ODBCINI makes unixODBC read this file as the user's data source list.
    env.insert(QStringLiteral("ODBCINI"), ini.fileName());
    const QStringList statement = {"sql", "select razao_social from vorna_fis.empresa "
                                          "where VORNA.PERMISSAO_EMPRESA(codigo_empresa) = 1 order by 1"};
    // --odbc given only the data source name rather than a full connection string.
    const vorna::test::HostResult r = vorna::test::runHost(QStringList(statement) << "--odbc" << "vorna-demo", env);
    ASSERT_EQ(r.code, 0) << r.errText().toStdString();
    // The same rows as through --db.
    EXPECT_EQ(r.outText(), embedded(statement).outText());
    // Four companies pass the permission check in the demo data.
    EXPECT_TRUE(r.outText().contains(QStringLiteral("(4 rows)"))) << r.outText().toStdString();
}

// Hosts through ODBC and the embedded driver at work on one demo database at
// once: each prints the invoices it chose, and a host holding its rows
// keeps them, whichever road each one takes.
TEST_F(OdbcSourceTest, HostsOnBothRoadsAtOnceKeepTheirOwnSessionRows) {
    // Runs twice: once with the other connection open through ODBC, once through the embedded
    // driver.
    for (const bool otherThroughOdbc : {true, false}) {
        SCOPED_TRACE(otherThroughOdbc ? "the other host through ODBC" : "the other host embedded");
        // A third session on the same folder, opened before either host starts and kept open
        // during both runs.
        vorna::test::DemoConnection other(demo.folder(), otherThroughOdbc);
        // Rows written in the other session: a CLAUSULA_IN row and a language entry in
        // vorna_session. They are read back from the same session after both hosts finish.
        other.handle()->execute(QStringLiteral("INSERT INTO VORNA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, 1)"), {});
        other.handle()->execute(
            QStringLiteral("insert into vorna.vorna_session (name, c_value, n_value) values ('*BDE*LANGUAGE', '3', 0)"), {});
        const QString a = file(QStringLiteral("odbc-1002.txt"));
        const QString b = file(QStringLiteral("embedded-1004.txt"));
        QProcess first;
        QProcess second;
        // Both hosts are started before either is waited for, so they work on the database at the
        // same time, one per road.
        vorna::test::startHost(first, {"mirror", "quemora", "--invoices", "1002", "--text", a, "--odbc", source(demo.folder())},
                               out);
        vorna::test::startHost(second, {"mirror", "quemora", "--invoices", "1004", "--text", b, "--db", demo.folder()}, out);
        // Waits for both before checking either result.
        const vorna::test::HostResult ra = vorna::test::finishHost(first);
        const vorna::test::HostResult rb = vorna::test::finishHost(second);
        ASSERT_EQ(ra.code, 0) << ra.errText().toStdString();
        ASSERT_EQ(rb.code, 0) << rb.errText().toStdString();
        const QString printedA = QString::fromUtf8(contents(a));
        const QString printedB = QString::fromUtf8(contents(b));
        // Each print must hold its own invoice, padded as 001002, and neither the other host's
        // invoice nor 001001.
        EXPECT_TRUE(printedA.contains(QStringLiteral("001002")) && !printedA.contains(QStringLiteral("001004")) &&
                    !printedA.contains(QStringLiteral("001001")));
        EXPECT_TRUE(printedB.contains(QStringLiteral("001004")) && !printedB.contains(QStringLiteral("001002")) &&
                    !printedB.contains(QStringLiteral("001001")));
        // Runs a query in the other session and returns the first column of its first row as text,
        // or an empty string when no row comes back.
        auto first_value = [&](const char* sql) {
            auto cursor = other.handle()->execute(QString::fromUtf8(sql), {});
            vorna::TRowBuffer rows(cursor->columnCount());
            return cursor->fetch(rows) ? rows.value(0, 0).toString() : QString();
        };
        // The other session's rows are still there, with the values it wrote.
        EXPECT_EQ(first_value("SELECT NUMERO FROM VORNA.CLAUSULA_IN WHERE CHAVE = 1"), QStringLiteral("1"));
        EXPECT_EQ(first_value("select c_value from vorna.vorna_session where name like '*BDE*%'"), QStringLiteral("3"));
    }
}

TEST_F(OdbcSourceTest, WhatCannotWorkIsRefusedWithTheReason) {
    // A second folder holding only a copy of VORNA.db, for the cases the extension must refuse.
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    // A folder holding only VORNA.db: the extension refuses it.
    ASSERT_TRUE(QFile::copy(demo.folder() + QStringLiteral("/VORNA.db"), other.filePath(QStringLiteral("VORNA.db"))));
    // Each case gives the arguments, the exit code and a piece of the error text. Argument
    // mistakes end with 2; a source that fails to open ends with 1.
    const struct {
        QStringList args;
        int code;
        const char* message;
    } cases[] = {
        {{"init", "--odbc", source(other.path())}, 2, "--odbc cannot create a database"},
        {{"sql", "--db", demo.folder(), "--odbc", source(demo.folder()), "select 1 from dual"}, 2,
         "give --db or --odbc, not both"},
        {{"mirror", "quemora", "--invoices", "1001", "--text", file("x.txt"), "--db", demo.folder(), "--odbc",
          source(demo.folder())},
         2, "give --db or --odbc, not both"},
        {{"sql", "--odbc", " ", "select 1 from dual"}, 2, "--odbc needs a data source name"},
        {{"sql", "--odbc", source(other.path()), "select 1 from dual"}, 1, "VORNA_FIS.db"},
        {{"mirror", "quemora", "--invoices", "1001", "--text", file("y.txt"), "--odbc", source(other.path())}, 1,
         "missing in"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        // Runs without the fixture's extra environment; only the arguments differ between cases.
        const vorna::test::HostResult r = vorna::test::runHost(c.args, out);
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(r.errText().contains(QLatin1String(c.message))) << r.errText().toStdString();
    }
    // The mirror on the incomplete folder fails before writing its output file.
    EXPECT_FALSE(QFile::exists(file("y.txt")));
}

// The demo's file opened without the demo routines: every command says at
// once that the extension is not loaded and how to load it, rather than
// failing at its first statement on a routine "that must be declared".
TEST_F(OdbcSourceTest, TheDemoDatabaseWithoutItsRoutinesSaysHowToLoadThem) {
    // The normal connection string without LoadExt, so the driver opens the demo file with no
    // routines loaded.
    const QString bare = QStringLiteral("DRIVER=%1;Database=%2/VORNA.db;NoCreat=1")
                             .arg(QStringLiteral(VORNA_SQLITE_ODBC_DRIVER), demo.folder());
    // Three commands, each meeting the missing extension at a different point: a plain statement,
    // a print, and a handoff.
    for (const QStringList& args :
         {QStringList{"sql", "--odbc", bare, "select 1 from dual"},
          QStringList{"mirror", "quemora", "--invoices", "1001", "--text", file("sem.txt"), "--odbc", bare},
          QStringList{"attach", "--odbc", bare}}) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        const vorna::test::HostResult r = vorna::test::runHost(args, out);
        // Code 1 on each. The printed output goes into the failure message.
        EXPECT_EQ(r.code, 1) << r.outText().toStdString();
        const QString err = r.errText();
        // The message names the extension, says it is not loaded, and shows the LoadExt= setting
        // with the library's file name.
        EXPECT_TRUE(err.contains(QStringLiteral("demo routines extension"))) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("not loaded"))) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("LoadExt=")) && err.contains(QStringLiteral("vorna_demo_routines.so")))
            << err.toStdString();
        // The undeclared-routine error from a first statement must not be what the user sees.
        EXPECT_FALSE(err.contains(QStringLiteral("PLS-00201"))) << err.toStdString();
    }
    // The print stops before writing its file.
    EXPECT_FALSE(QFile::exists(file("sem.txt")));
}

} // namespace

// The price report's table numbers are numbers on either road, also for the
// tables not chosen (their column is null on every row), as the prices are.
TEST_F(OdbcSourceTest, PriceReportWorkbookHoldsTableNumbersAsNumbers) {
    // The same checks on a workbook made through each road.
    for (const bool throughOdbc : {false, true}) {
        SCOPED_TRACE(throughOdbc ? "odbc" : "embedded");
        // Separate workbooks per road, so the second run cannot read the first one's file.
        const QString book = file(throughOdbc ? QStringLiteral("numeros-odbc.xlsx") : QStringLiteral("numeros.xlsx"));
        const QStringList args = {"price-report", "--company", "1", "--warehouse", "0", "--tables", "1,2", "--xlsx",
                                  book};
        const vorna::test::HostResult r = throughOdbc ? odbc(args) : embedded(args);
        ASSERT_EQ(r.code, 0) << r.errText().toStdString();
        // Read as in the comparison test. ASSERT is allowed here, since this is the test body and
        // not a lambda.
        QProcess reader;
        reader.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(VORNA_READ_XLSX_SCRIPT), book});
        ASSERT_TRUE(reader.waitForFinished(60000));
        // The script's JSON holds a rows array; each row is an array of cells with a type in "t"
        // and a value in "v".
        const QJsonArray rows = QJsonDocument::fromJson(reader.readAllStandardOutput()).object().value("rows").toArray();
        // At least the header row and one data row.
        ASSERT_GT(rows.size(), 1);
        const QJsonArray header = rows.at(0).toArray();
        int checked = 0;
        // Only the table number and price columns are checked; the rest are skipped.
        for (int c = 0; c < header.size(); ++c) {
            const QString name = header.at(c).toObject().value("v").toString();
            if (!name.startsWith(QStringLiteral("NUMERO_TABELA_")) && !name.startsWith(QStringLiteral("PRECO_TABELA_")))
                continue;
            // Counted so the final check fails if the header names no longer match and the loop
            // checks nothing.
            ++checked;
            // Cell types counted by name, and the distinct values each column takes.
            QMap<QString, int> kinds;
            QSet<double> values;
            for (int r = 1; r < rows.size(); ++r) {
                const QJsonObject cell = rows.at(r).toArray().at(c).toObject();
                // operator[] inserts a missing type name at 0 before counting it.
                ++kinds[cell.value("t").toString()];
                values.insert(cell.value("v").toDouble());
            }
            SCOPED_TRACE(name.toStdString());
            // A null number is written as 0, as the prices always were; an
            // empty text reads back as an empty cell.
            EXPECT_EQ(kinds.value(QStringLiteral("int")) + kinds.value(QStringLiteral("float")), rows.size() - 1)
                << QStringList(kinds.keys()).join(u' ').toStdString();
            // The chosen tables' numbers are on every row.
            if (name == QLatin1String("NUMERO_TABELA_01")) {
                // Table 1 was chosen, so every row holds 1 and no row holds 0 or another number.
                EXPECT_EQ(values, QSet<double>{1});
            } else if (name == QLatin1String("NUMERO_TABELA_02")) {
                // Likewise every row holds 2 for the second chosen table.
                EXPECT_EQ(values, QSet<double>{2});
            }
        }
        // Fourteen columns must match the two prefixes.
        EXPECT_EQ(checked, 14);
    }
}
