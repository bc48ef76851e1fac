// vorna-host sql (and the messages of vorna-host soap) as a user runs them:
// a failing statement changes nothing, one statement runs at a time, rows are
// printed as they come, a role password never shows, and nothing from the
// data can command the terminal.

#include "tests/support/host_process.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

using vorna::test::HostResult;
using vorna::test::runHost;

namespace {

// Gives each test a DemoDatabase and a temporary folder, because gtest builds the fixture anew for
// every test. sql() turns a statement, or options followed by a statement, into a host command
// line that uses them.
class SqlCommand : public testing::Test {
protected:
    // The options and statement passed in land between "sql" and "--db <folder>". For example
    // {"--trace-sql", "select 1 from dual"} becomes sql --trace-sql "select 1 from dual" --db
    // <folder>.
    HostResult sql(QStringList args) {
        args.prepend(QStringLiteral("sql"));
        args << QStringLiteral("--db") << demo.folder();
        return runHost(args, out);
    }
    // Shorthand for a single statement with no options.
    HostResult sql(const QString& statement) { return sql(QStringList{statement}); }

    // Its folder is passed through --db on every sql() call.
    vorna::test::DemoDatabase demo;
    // Handed to runHost on every call and to hostEnvironment in the time zone test.
    QTemporaryDir out;
};

// Reports a C0 control (below 0x20) or DEL (0x7f) that is not in `allowed`, or a C1 control in its
// two-byte UTF-8 form. Only the newline is allowed by default, so a raw tab or carriage return
// counts. For example "a\x1bb" gives true and "linha\n" gives false.
bool hasControlBytes(const QByteArray& bytes, const QByteArray& allowed = "\n") {
    for (const char c : bytes) {
        // The byte is read unsigned so that UTF-8 bytes from 0x80 up are never taken for values
        // below 0x20 where char is signed.
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 || u == 0x7f) && !allowed.contains(c))
            return true;
    }
    // C1 controls arrive as UTF-8 (0xC2 0x80 to 0xC2 0x9F).
    for (qsizetype i = 0; i + 1 < bytes.size(); ++i)
        if (static_cast<unsigned char>(bytes[i]) == 0xc2 && static_cast<unsigned char>(bytes[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(bytes[i + 1]) <= 0x9f)
            return true;
    // A lone byte 0x9b that does not follow 0xc2 is not reported, since the second scan looks only
    // for the UTF-8 pair.
    return false;
}

} // namespace

// Every case must exit with code 1, print nothing on stdout and leave the output of `state`
// exactly as it was before any case ran; a block that succeeds is checked afterwards.
TEST_F(SqlCommand, AFailingStatementChangesNothing) {
    // Each row also carries the nota_saida count, so this one query would show both an update of
    // empresa and a delete of nota_saida from any case below.
    const QString state = QStringLiteral(
        "select codigo_empresa, razao_social, (select count(*) from vorna_ven.nota_saida) notas "
        "from vorna_fis.empresa order by 1");
    // The baseline that every failing case is compared against.
    const HostResult before = sql(state);
    ASSERT_EQ(before.code, 0) << before.errText().toStdString();
    // Two cases are blocks that change data in their first step and then fail: one raises an
    // application error, the other names a missing table. The other three are inputs where text
    // follows a complete statement: a second statement, a statement after a comment line, and a
    // statement after END;.
    const struct {
        const char* statement;
        const char* error;
    } cases[] = {
        {"BEGIN update vorna_fis.empresa set razao_social = 'Mudou'; VORNA.PKG_VORNA.SET_EMPRESA(99); END;",
         "ORA-20010: Empresa 99 não cadastrada."},
        {"BEGIN delete vorna_ven.nota_saida where nota_saida = 1001; insert into vorna_ven.nao_existe values (1); END;",
         "no such table: vorna_ven.nao_existe"},
        {"update vorna_fis.empresa set razao_social = 'A' where codigo_empresa = 1; "
         "update vorna_fis.empresa set razao_social = 'B' where codigo_empresa = 2",
         "follows the statement; run one statement at a time"},
        {"delete from vorna_ven.nota_saida where nota_saida = 1001;\n-- e depois\ndelete from vorna_ven.nota_saida",
         "follows the statement"},
        {"BEGIN update vorna_fis.empresa set razao_social = 'Mudou'; END; delete vorna_ven.nota_saida",
         "\"delete vorna_ven.nota_saida\" follows the statement"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        const HostResult r = sql(QString::fromUtf8(c.statement));
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.errText().contains(QString::fromUtf8(c.error))) << r.errText().toStdString();
        EXPECT_TRUE(r.outText().isEmpty()) << r.outText().toStdString();
        // Running `state` again after each case would reveal a first step that was kept: a renamed
        // empresa or a lower nota count.
        EXPECT_EQ(sql(state).out, before.out);
    }
    // A block that succeeds keeps all it did, and says how many rows.
    const HostResult block = sql(QStringLiteral(
        "BEGIN update vorna_fis.empresa set razao_social = 'Um' where codigo_empresa = 1; "
        "VORNA.PKG_VORNA.SET_EMPRESA(2); delete vorna_ven.item_saida_produto where 1 = 0; END;"));
    EXPECT_EQ(block.code, 0) << block.errText().toStdString();
    // The update touches one row and the delete matches none (where 1 = 0), which gives the single
    // affected row expected here.
    EXPECT_EQ(block.outText(), QStringLiteral("1 row affected\n"));
}

// Compares the whole printed table for 2500 rows: the heading, the dash line, the number column
// aligned right, the trimmed ends of lines and the closing row count.
TEST_F(SqlCommand, RowsAreStreamedAndTheTableIsExact) {
    // 2500 rows; row 1500 is wider than the first 1000 rows make the column.
    const HostResult r = sql(QStringLiteral(
        "with recursive c(n) as (select 1 from dual union all select n + 1 from c where n < 2500) "
        "select n, case when n = 1500 then 'uma linha bem mais longa' else 'linha ' || n end texto, "
        "case when mod(n, 7) = 0 then null else 'x' end marca from c"));
    ASSERT_EQ(r.code, 0) << r.errText().toStdString();
    // Widths are N 4 ("1000"), TEXTO 10 ("linha 1000") and MARCA 5 (its heading). Each dash run
    // covers a width plus the blanks beside the bars, giving 5, 12 and 6. The 24-character value
    // in row 1500 does not widen TEXTO; it runs past it.
    QString expected = QStringLiteral("N    | TEXTO      | MARCA\n-----+------------+------\n");
    for (int n = 1; n <= 2500; ++n) {
        const QString text = n == 1500 ? QStringLiteral("uma linha bem mais longa") : QStringLiteral("linha %1").arg(n);
        QString line = QString::number(n).rightJustified(4) + QStringLiteral(" | ") + text.leftJustified(10) +
                       QStringLiteral(" | ") + (n % 7 == 0 ? QString() : QStringLiteral("x"));
        // Trailing blanks are cut. For n = 7 the MARCA cell is null, so "   7 | linha 7    | " is
        // printed as "   7 | linha 7    |".
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        expected += line + QLatin1Char('\n');
    }
    // The footer counts every row that was streamed.
    expected += QStringLiteral("(2500 rows)\n");
    EXPECT_EQ(r.outText(), expected);
}

// The server's dates have no time zone. Where the local clocks skipped
// midnight (Brazil's summer time began on 4 November 2018 at 00:00), that
// midnight is still a date: truncating to it, writing it, adding a day to
// reach it, or naming it in a literal must not turn it into nothing.
TEST_F(SqlCommand, AMidnightTheLocalClocksSkippedIsStillADate) {
    // Starts from the usual host environment and changes only TZ, so the process runs under the
    // zone whose clocks skipped that midnight.
    QProcessEnvironment env = vorna::test::hostEnvironment(out);
    env.insert(QStringLiteral("TZ"), QStringLiteral("America/Sao_Paulo"));
    // T truncates a time on the skipped day, A adds one day to 03/11 00:30, L is a date literal,
    // and D parses 00:15, a time inside the skipped hour. A must come out as 04/11 00:30 even
    // though the local clock never showed it.
    const HostResult r = runHost(
        {QStringLiteral("sql"), QStringLiteral("--db"), demo.folder(),
         QStringLiteral("select to_char(trunc(to_date('04/11/2018 10:30', 'DD/MM/YYYY HH24:MI')), 'DD/MM/YYYY HH24:MI') t,"
                        " to_char(to_date('03/11/2018 00:30', 'DD/MM/YYYY HH24:MI') + 1, 'DD/MM/YYYY HH24:MI') a,"
                        " to_char(date '2018-11-04', 'DD/MM/YYYY HH24:MI') l,"
                        " to_char(to_date('04/11/2018 00:15', 'DD/MM/YYYY HH24:MI'), 'HH24:MI') d"
                        " from dual")},
        env);
    ASSERT_EQ(r.code, 0) << r.errText().toStdString();
    // The date columns are 16 characters wide and D is 5, which gives dash runs of 17, 18, 18 and
    // 6.
    EXPECT_EQ(r.outText(), QStringLiteral("T                | A                | L                | D\n"
                                          "-----------------+------------------+------------------+------\n"
                                          "04/11/2018 00:00 | 04/11/2018 00:30 | 04/11/2018 00:00 | 00:15\n"
                                          "(1 row)\n"));
}

// Through --trace-sql, neither a correct nor a wrong role password may appear on stdout or stderr,
// while the head of the statement must still appear in the trace.
TEST_F(SqlCommand, TheRolePasswordNeverShows) {
    const QString password = vorna::test::DemoDatabase::rolePassword();
    // The correct password is given bare and quoted and is accepted (code 0). A wrong password, a
    // misspelled IDENTIFIED and a trailing extra word are refused (code 1). A null secret means
    // the real password is the text that must not show.
    const struct {
        QString statement;
        int code;
        const char* secret;
    } cases[] = {
        {QStringLiteral("SET ROLE VORNA_USER IDENTIFIED BY ") + password, 0, nullptr},
        {QStringLiteral("set role vorna_user identified by \"") + password + QLatin1Char('"'), 0, nullptr},
        {QStringLiteral("SET ROLE VORNA_USER IDENTIFIED BY ERRADA77"), 1, "ERRADA77"},
        {QStringLiteral("SET ROLE VORNA_USER IDENTIFED BY ERRADA77"), 1, "ERRADA77"},
        {QStringLiteral("SET ROLE VORNA_USER IDENTIFIED BY ERRADA77 ERRADA78"), 1, "ERRADA7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement.toStdString());
        // --trace-sql echoes each statement on stderr after "SQL> ", which is where a password
        // would leak if it were not masked.
        const HostResult r = sql(QStringList{QStringLiteral("--trace-sql"), c.statement});
        EXPECT_EQ(r.code, c.code) << r.errText().toStdString();
        // The last case looks for "ERRADA7", which both of its words begin with, so neither word
        // may show.
        const QString secret = c.secret ? QString::fromUtf8(c.secret) : password;
        EXPECT_FALSE(r.outText().contains(secret)) << r.outText().toStdString();
        EXPECT_FALSE(r.errText().contains(secret)) << r.errText().toStdString();
        // Either casing is accepted, because the statement's own spelling of the keywords is kept
        // in the trace.
        EXPECT_TRUE(r.errText().contains(QStringLiteral("SQL> SET ROLE VORNA_USER ")) ||
                    r.errText().contains(QStringLiteral("SQL> set role vorna_user ")))
            << "the trace shows the statement";
    }
}

TEST_F(SqlCommand, SecretsNeverShowInTracesHeadingsOrMessages) {
    const QString password = vorna::test::DemoDatabase::rolePassword();
    // Two cases put comments between the keywords, one leaves a quoted password unclosed, and two
    // call the role routine from a query. One of those spells it SYS__SET_ROLE and is refused with
    // the same message naming SYS.SET_ROLE.
    const struct {
        QString statement;
        int code;
        QString secret;
        const char* said;  // in the message (code 1) or the trace (code 0)
    } cases[] = {
        // The adapter takes comments between the words, so the masker does.
        {QStringLiteral("SET/**/ROLE VORNA_USER IDENTIFIED/**/BY \"%1\"").arg(password), 0, password,
         "SQL> SET ROLE VORNA_USER IDENTIFIED BY ********"},
        {QStringLiteral("SET -- o papel\nROLE VORNA_USER IDENTIFIED BY /* a senha */ %1").arg(password), 0, password,
         "SQL> SET ROLE VORNA_USER IDENTIFIED BY ********"},
        {QStringLiteral("set role vorna_user identified by \"ERRADA77"), 1, QStringLiteral("ERRADA77"),
         "ORA-01740: missing double quote in identifier"},
        // The role routine is not callable from a query: its arguments would
        // be the column's heading.
        {QStringLiteral("select sys.set_role('VORNA_USER', 'ERRADA77') from dual"), 1, QStringLiteral("ERRADA77"),
         "ORA-00904: SYS.SET_ROLE: invalid identifier"},
        {QStringLiteral("select SYS__SET_ROLE('VORNA_USER', '%1') p from dual").arg(password), 1, password,
         "ORA-00904: SYS.SET_ROLE: invalid identifier"},
    };
    // For code 0, `said` is the masked trace line; for code 1 it is the error. The secret must be
    // missing from both streams in every case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement.toStdString());
        const HostResult r = sql(QStringList{QStringLiteral("--trace-sql"), c.statement});
        EXPECT_EQ(r.code, c.code) << r.errText().toStdString();
        EXPECT_TRUE(r.errText().contains(QString::fromUtf8(c.said))) << r.errText().toStdString();
        EXPECT_FALSE(r.outText().contains(c.secret)) << r.outText().toStdString();
        EXPECT_FALSE(r.errText().contains(c.secret)) << r.errText().toStdString();
    }
}

// A value bound with --param under the name nova_senha is masked in the trace, while codigo is
// shown as given.
TEST_F(SqlCommand, BoundValuesNamedAsSecretsAreMaskedInTheTrace) {
    const HostResult r = sql(QStringList{QStringLiteral("--trace-sql"), QStringLiteral("--param"),
                                         QStringLiteral("nova_senha=Zq9segredo"), QStringLiteral("--param"),
                                         QStringLiteral("codigo=7"),
                                         QStringLiteral("select length(:nova_senha) n, :codigo c from dual")});
    ASSERT_EQ(r.code, 0) << r.errText().toStdString();
    // The value of Zq9segredo is 10 characters long, so the output holding 10 proves that the
    // statement received the real value even though the trace hid it.
    EXPECT_TRUE(r.errText().contains(QStringLiteral(":nova_senha = ********"))) << r.errText().toStdString();
    EXPECT_TRUE(r.errText().contains(QStringLiteral(":codigo = 7"))) << r.errText().toStdString();
    EXPECT_FALSE(r.errText().contains(QStringLiteral("Zq9segredo"))) << r.errText().toStdString();
    // The statement still gets the value itself.
    EXPECT_TRUE(r.outText().contains(QStringLiteral("10"))) << r.outText().toStdString();
}

// The attach command receives three name/value rows. The values of PASSWORD and "Senha do banco"
// must be masked, while ROLE is shown.
TEST_F(SqlCommand, AHandedOverPasswordIsMaskedInTheTrace) {
    // The library takes its connection parameters as rows of a name/value
    // table; the row's name says which value is a password.
    const HostResult r = runHost({QStringLiteral("attach"), QStringLiteral("--trace-sql"), QStringLiteral("--db"),
                                  demo.folder(), QStringLiteral("--param"), QStringLiteral("PASSWORD=Zq9segredo"),
                                  QStringLiteral("--param"), QStringLiteral("Senha do banco=Wx8segredo"),
                                  QStringLiteral("--param"), QStringLiteral("ROLE=Vy7visivel")},
                                 out);
    ASSERT_EQ(r.code, 0) << r.errText().toStdString();
    // The trace is searched on both streams together, so the test does not depend on which one
    // carries it.
    const QString all = r.outText() + r.errText();
    // The row's name appears in the trace as the library receives it, and the value beside it is
    // masked.
    EXPECT_TRUE(all.contains(QStringLiteral(":name = *BDE*PASSWORD"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral(":valor = ********"))) << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("Zq9segredo"))) << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("Wx8segredo"))) << all.toStdString();
    // A value under another name is shown as it is.
    EXPECT_TRUE(all.contains(QStringLiteral(":valor = Vy7visivel"))) << all.toStdString();
}

TEST_F(SqlCommand, ATableSourceKeepsItsNeighboursApart) {
    // The TABLE( and ")" the engine does without must not join what stood
    // on either side of them: two literals are no literal with a quote in
    // it, and a marker followed by digits is no other marker.
    const struct {
        // Options and statement, in that order, as sql() places them before --db.
        QStringList args;
        const char* refused;
    } cases[] = {
        {{QStringLiteral("select 'a'TABLE('b') x from dual")}, "syntax error"},
        {{QStringLiteral("--param"), QStringLiteral("a=1"), QStringLiteral("--param"), QStringLiteral("ne=2"),
          QStringLiteral("select :a, TABLE(:ne)1 x from dual")},
         "syntax error"},
    };
    // Each statement must be refused as a syntax error with nothing on stdout. Without the
    // wrapper, 'a'TABLE('b') would read 'a''b', and :ne followed by 1 would read :ne1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const HostResult r = sql(c.args);
        EXPECT_EQ(r.code, 1) << r.outText().toStdString();
        EXPECT_TRUE(r.errText().contains(QString::fromUtf8(c.refused))) << r.errText().toStdString();
        EXPECT_TRUE(r.outText().isEmpty()) << r.outText().toStdString();
    }
}

TEST_F(SqlCommand, ControlCharactersInTheDataAreShownEscaped) {
    // ESC, BEL, DEL and char(155) are escaped as \xNN. CR, LF and tab become blanks inside a cell,
    // so CR LF gives the two blanks in "Frigorífico  São". The same escaping applies to a column
    // heading and to a table name in an error.
    const struct {
        const char* statement;
        int code;
        const char* shown;  // in the output (code 0) or the message (code 1)
    } cases[] = {
        {"select 'a' || char(27) || '[2Jb' t from dual", 0, "a\\x1b[2Jb"},
        {"select 'sino' || char(7) || char(127) || char(155) || '[31m' t from dual", 0, "sino\\x07\\x7f\\x9b[31m"},
        // Line breaks and tabs are blanks within a cell; letters stay as they are.
        {"select 'Frigorífico' || char(13) || char(10) || 'São' || char(9) || 'Paulo' t from dual", 0,
         "Frigorífico  São Paulo"},
        {"select 1 \"a\x1b[8mb\" from dual", 0, "a\\x1b[8mb"},
        {"select * from \"tab\x1b]0;título\x07\"", 1, "no such table: tab\\x1b]0;título\\x07"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        const HostResult r = sql(QString::fromUtf8(c.statement));
        EXPECT_EQ(r.code, c.code) << r.errText().toStdString();
        // Data goes to stdout on success; the table name only appears in the error on stderr.
        const QByteArray& where = c.code == 0 ? r.out : r.err;
        EXPECT_TRUE(QString::fromUtf8(where).contains(QString::fromUtf8(c.shown))) << where.toStdString();
        // hasControlBytes allows only the newline, so any raw ESC, BEL, DEL, tab, CR or C1 control
        // left in either stream fails the test.
        EXPECT_FALSE(hasControlBytes(r.out)) << r.out.toStdString();
        EXPECT_FALSE(hasControlBytes(r.err)) << r.err.toStdString();
    }
}

// Each case works on a DemoDatabase of its own and changes its folder. An extra main.db or
// BACKUP.db must not stop the query, while a missing VORNA_RH.db must fail with a message naming
// that file.
TEST_F(SqlCommand, TheFolderHoldsTheDemoSchemasAndNothingElseCounts) {
    const struct {
        const char* what;
        std::function<void(const QString& folder)> change;
        int code;
        const char* message;
    } cases[] = {
        {"a main.db beside the schemas",
         [](const QString& folder) {
             QFile::copy(QDir(folder).filePath(QStringLiteral("VORNA.db")), QDir(folder).filePath(QStringLiteral("main.db")));
         },
         0, ""},
        {"another database beside them",
         [](const QString& folder) {
             QFile::copy(QDir(folder).filePath(QStringLiteral("VORNA_FIS.db")),
                         QDir(folder).filePath(QStringLiteral("BACKUP.db")));
         },
         0, ""},
        {"a schema file missing",
         [](const QString& folder) { QFile::remove(QDir(folder).filePath(QStringLiteral("VORNA_RH.db"))); }, 1,
         "VORNA_RH.db"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Changes are made to this copy so they do not reach the fixture's demo.
        vorna::test::DemoDatabase copy;
        c.change(copy.folder());
        const HostResult r = runHost({QStringLiteral("sql"), QStringLiteral("--db"), copy.folder(),
                                      QStringLiteral("select count(*) n from vorna_fis.empresa")},
                                     out);
        EXPECT_EQ(r.code, c.code) << r.errText().toStdString();
        // For the two passing cases the message is empty, and contains("") is always true, so only
        // the failing case checks any text.
        EXPECT_TRUE(r.errText().contains(QString::fromUtf8(c.message))) << r.errText().toStdString();
    }
}

// Writes a SOAP fault whose faultstring holds an accented letter, two 8-bit CSI (C2 9B), a
// newline, DEL and NEL (C2 85), then has the soap response command read it.
TEST(SoapCommand, AFaultFromTheOtherPartyIsShownEscaped) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("fault.xml"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The literal is split after each \x9b because a hex escape keeps consuming hex digits, so
    // "\x9b31m" would not be the byte 0x9b followed by "31m".
    f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
            "<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Body><e:Fault>"
            "<faultcode>e:Server</faultcode><faultstring>Protocolo inv\xc3\xa1lido \xc2\x9b" "31mvermelho\xc2\x9b" "0m\n"
            "segunda linha\x7f \xc2\x85 fim</faultstring></e:Fault></e:Body></e:Envelope>");
    f.close();
    const HostResult r = runHost({QStringLiteral("soap"), QStringLiteral("response"), QStringLiteral("ATMWebSvrPortType"),
                                  QStringLiteral("averbaCTe"), file},
                                 dir);
    // A fault makes the command exit with 1. The expected text keeps the accented letter and the
    // newline and escapes only the three controls.
    EXPECT_EQ(r.code, 1);
    // The controls XML lets through: the 8-bit CSI of the terminals, DEL, NEL.
    EXPECT_EQ(r.errText(), QStringLiteral("vorna-host soap: SOAP fault e:Server: Protocolo inválido \\x9b31mvermelho"
                                          "\\x9b0m\nsegunda linha\\x7f \\x85 fim\n"));
}
