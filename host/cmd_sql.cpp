/*
 * Implements the "sql" command, which runs one statement on the demo database and prints the
 * result. runSql declares the options and checks that there is exactly one statement and a numeric
 * company. It then calls runStatement inside a handler that turns the database's message into
 * terminal-safe text. runStatement checks every --param and the database source before it opens a
 * DemoSession, and only then executes the query. printTable streams a result set as an aligned
 * table with a row count; any other statement prints its number of affected rows.
 */
#include "host/command.h"
#include "host/database/demo_database.h"
#include "host/demo_session.h"
#include "host/bind_param.h"
#include "host/terminal_text.h"
#include "platform/core/exception.h"
#include "platform/db/query.h"

#include <optional>
#include <QCommandLineParser>
#include <QRegularExpression>
#include <QTextStream>

namespace vorna::host {
namespace {

// Column widths come from the heading and the first rows; later rows are
// printed as they arrive, so a result of any size needs the memory of these
// rows only. A later value wider than its column widens its own line.
constexpr int kWidthRows = 1000;

// One cell as a single line of terminal-safe text: line breaks and tabs
// become blanks (a cell is one line, and a tab would break the columns),
// other control characters their \xNN form.
QString cellText(const TField& f) {
    // A NULL prints as an empty cell, so it looks the same as an empty string.
    if (f.IsNull())
        return QString();
    // A blob shows only its length: a 12-byte value prints as "<12 bytes>".
    if (f.DataType() == TFieldType::ftBlob)
        return QStringLiteral("<%1 bytes>").arg(f.AsBytes().size());
    QString text = f.AsString();
    for (QChar& c : text)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
    // Breaks and tabs are replaced first, so terminalSafe sees them as blanks and never escapes
    // them.
    return terminalSafe(text, {});
}

void printTable(TQuery& q, QTextStream& out) {
    const int cols = q.FieldCount();
    std::vector<int> width(static_cast<size_t>(cols));
    QStringList names;
    for (int c = 0; c < cols; ++c) {
        names << terminalSafe(q.Fields(c).FieldName(), {});
        // Each width starts at its heading's length and can only grow with the buffered rows.
        width[c] = static_cast<int>(names.last().size());
    }
    // Reads the row the query is on now, so it is called only while Eof() is false.
    auto cells = [&] {
        QStringList row;
        for (int c = 0; c < cols; ++c)
            row << cellText(q.Fields(c));
        return row;
    };
    std::vector<QStringList> first;
    // With 1500 rows, this stops at 1000 buffered rows with the query on row 1001. The streaming
    // loop below starts from that row without calling Next first, so no row is skipped.
    for (; !q.Eof() && first.size() < static_cast<size_t>(kWidthRows); q.Next()) {
        first.push_back(cells());
        for (int c = 0; c < cols; ++c)
            width[c] = std::max(width[c], static_cast<int>(first.back()[c].size()));
    }
    auto line = [&](const QStringList& row, bool header) {
        QString s;
        for (int c = 0; c < cols; ++c) {
            // Only data cells of numeric columns are right-aligned; headings are always
            // left-aligned.
            const bool right = !header && IsNumericType(q.Fields(c).DataType());
            s += right ? row[c].rightJustified(width[c]) : row[c].leftJustified(width[c]);
            if (c + 1 < cols)
                s += QLatin1String(" | ");
        }
        // Left-justifying pads the last column too; those trailing blanks are trimmed.
        while (s.endsWith(QLatin1Char(' ')))
            s.chop(1);
        out << s << "\n";
    };
    line(names, true);
    QString rule;
    for (int c = 0; c < cols; ++c) {
        // The rule matches the separator's three characters: widths 3 and 5 give "---" + "-+-" +
        // "-----".
        rule += QString(width[c], QLatin1Char('-'));
        if (c + 1 < cols)
            rule += QLatin1String("-+-");
    }
    out << rule << "\n";
    qint64 count = 0;
    for (const QStringList& r : first) {
        line(r, false);
        ++count;
    }
    // The buffered rows are freed before the remaining rows are streamed.
    first.clear();
    for (; !q.Eof(); q.Next()) {
        line(cells(), false);
        ++count;
    }
    out << "(" << count << (count == 1 ? " row)" : " rows)") << "\n";
}

// Declared here so runSql can call it before its definition.
int runStatement(const QCommandLineParser& p, double company, QTextStream& out, QTextStream& err);

int runSql(const QStringList& args) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Runs one statement in the application's Oracle dialect on the demo database,\n"
        "through the same data-access layer the library uses, and prints the rows as a\n"
        "table or the number of rows affected. A statement that fails prints the\n"
        "database's error and exits with 1; it changes nothing (a BEGIN ... END;\n"
        "block is undone as a whole). One statement at a time: text after it is\n"
        "refused.\n\n"
        "Rows are printed as they are read; the column widths follow the heading\n"
        "and the first 1000 rows. In texts, line breaks and tabs print as blanks and\n"
        "other control characters as \\xNN, so nothing in the data can command the\n"
        "terminal.\n\n"
        "Example:\n  vorna-host sql \"select VORNA.PKG_VORNA.Get_Empresa EMPRESA from dual\""));
    p.addHelpOption();
    p.addPositionalArgument(QStringLiteral("STATEMENT"), QStringLiteral("The statement, quoted as one argument."));
    p.addOption({QStringLiteral("db"), QStringLiteral("Database folder (default: %1).").arg(demo::defaultDemoFolder()),
                 QStringLiteral("DIR")});
    p.addOption({odbcOptionName(), odbcOptionHelp(), QStringLiteral("SOURCE")});
    p.addOption({QStringLiteral("trace-sql"), QStringLiteral("Print every statement sent, with its parameters.")});
    p.addOption({QStringLiteral("param"),
                 bindParamHelp(),
                 QStringLiteral("NAME=VALUE")});
    p.addOption({QStringLiteral("company"), QStringLiteral("Company of the session (default 1)."),
                 QStringLiteral("N"), QStringLiteral("1")});
    // A value means help was printed or an option was wrong; that value is the exit code.
    if (const std::optional<int> done = parseCommandLine(p, QStringLiteral("sql"), args, out, err))
        return *done;
    if (p.positionalArguments().size() != 1) {
        err << "vorna-host sql: give exactly one statement (quote it); see --help\n";
        return 2;
    }
    bool companyOk = false;
    // The option defaults to "1", so company is 1 when --company is absent.
    const double company = p.value(QStringLiteral("company")).toDouble(&companyOk);
    if (!companyOk) {
        err << "vorna-host sql: --company needs a number\n";
        return 2;
    }
    // The catch sits inside the lambda so that what reaches guarded is already terminal-safe.
    return guarded(err, [&] {
        try {
            return runStatement(p, company, out, err);
        } catch (const Exception& e) {
            // The database's message may quote data.
            throw Exception(terminalSafe(e.message()));
        }
    });
}

int runStatement(const QCommandLineParser& p, double company, QTextStream& out, QTextStream& err) {
    // The parameters are checked before the database is opened (or made):
    // a mistyped option touches nothing. The session outlives the query.
    std::optional<DemoSession> session;
    TQuery q;
    // The query reads forward only, which is all printTable needs: it only calls Next.
    q.setUniDirectional(true);
    q.setDatabaseName(DemoSession::databaseName());
    q.SQL().setText(p.positionalArguments().first());
    // --param may repeat. The first assignment bindParam rejects ends the command with 2, before
    // the database is opened.
    for (const QString& assignment : p.values(QStringLiteral("param")))
        if (!bindParam(q, assignment, QStringLiteral("vorna-host sql"), err))
            return 2;
    QString odbc;
    if (!odbcSource(p.value(QStringLiteral("db")), p.isSet(odbcOptionName()), p.value(odbcOptionName()),
                    QStringLiteral("vorna-host sql"), err, odbc))
        return 2;
    // The session is made only after every check has passed.
    session.emplace(p.value(QStringLiteral("db")), err, odbc);
    session->setCompany(company);
    // Tracing starts before Execute, so the statement itself is traced.
    if (p.isSet(QStringLiteral("trace-sql")))
        session->traceTo(err);
    // A true result is printed as a table; otherwise the statement's affected-row count is
    // printed.
    if (q.Execute())
        printTable(q, out);
    else
        out << q.RowsAffected() << (q.RowsAffected() == 1 ? " row affected" : " rows affected") << "\n";
    return 0;
}

} // namespace
} // namespace vorna::host

// The static registrar that this expands to appends the command to commands() when the program
// starts.
VORNA_HOST_COMMAND("sql", "run one statement on the demo database and print the result", vorna::host::runSql);
