#include "host/command.h"
#include "host/database/demo_database.h"
#include "host/demo_session.h"
#include "host/bind_param.h"
#include "platform/db/query.h"

#include <QCommandLineParser>
#include <QRegularExpression>
#include <QTextStream>

namespace vorna::host {
namespace {

void printTable(TQuery& q, QTextStream& out) {
    const int cols = q.FieldCount();
    std::vector<QStringList> rows;
    std::vector<int> width(static_cast<size_t>(cols));
    for (int c = 0; c < cols; ++c)
        width[c] = static_cast<int>(q.Fields(c).FieldName().size());
    for (q.First(); !q.Eof(); q.Next()) {
        QStringList row;
        for (int c = 0; c < cols; ++c) {
            const TField& f = q.Fields(c);
            QString text = f.IsNull() ? QString()
                           : f.DataType() == TFieldType::ftBlob
                               ? QStringLiteral("<%1 bytes>").arg(f.AsBytes().size())
                               : f.AsString();
            text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
            width[c] = std::max(width[c], static_cast<int>(text.size()));
            row << text;
        }
        rows.push_back(row);
    }
    auto line = [&](const QStringList& cells, bool header) {
        QString s;
        for (int c = 0; c < cols; ++c) {
            const bool right = !header && IsNumericType(q.Fields(c).DataType());
            s += right ? cells[c].rightJustified(width[c]) : cells[c].leftJustified(width[c]);
            if (c + 1 < cols)
                s += QLatin1String(" | ");
        }
        while (s.endsWith(QLatin1Char(' ')))
            s.chop(1);
        out << s << "\n";
    };
    QStringList names;
    for (int c = 0; c < cols; ++c)
        names << q.Fields(c).FieldName();
    line(names, true);
    QString rule;
    for (int c = 0; c < cols; ++c) {
        rule += QString(width[c], QLatin1Char('-'));
        if (c + 1 < cols)
            rule += QLatin1String("-+-");
    }
    out << rule << "\n";
    for (const QStringList& r : rows)
        line(r, false);
    out << "(" << rows.size() << (rows.size() == 1 ? " row)" : " rows)") << "\n";
}

int runSql(const QStringList& args) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Runs one statement in the application's Oracle dialect on the demo database,\n"
        "through the same data-access layer the library uses, and prints the rows as a\n"
        "table or the number of rows affected. A statement that fails prints the\n"
        "database's error and exits with 1; it changes nothing.\n\n"
        "Example:\n  vorna-host sql \"select VORNA.PKG_VORNA.Get_Empresa EMPRESA from dual\""));
    p.addHelpOption();
    p.addPositionalArgument(QStringLiteral("STATEMENT"), QStringLiteral("The statement, quoted as one argument."));
    p.addOption({QStringLiteral("db"), QStringLiteral("Database folder (default: %1).").arg(demo::defaultDemoFolder()),
                 QStringLiteral("DIR")});
    p.addOption({QStringLiteral("trace-sql"), QStringLiteral("Print every statement sent, with its parameters.")});
    p.addOption({QStringLiteral("param"),
                 bindParamHelp(),
                 QStringLiteral("NAME=VALUE")});
    p.addOption({QStringLiteral("company"), QStringLiteral("Company of the session (default 1)."),
                 QStringLiteral("N"), QStringLiteral("1")});
    if (const std::optional<int> done = parseCommandLine(p, QStringLiteral("sql"), args, out, err))
        return *done;
    if (p.positionalArguments().size() != 1) {
        err << "vorna-host sql: give exactly one statement (quote it); see --help\n";
        return 2;
    }
    bool companyOk = false;
    const double company = p.value(QStringLiteral("company")).toDouble(&companyOk);
    if (!companyOk) {
        err << "vorna-host sql: --company needs a number\n";
        return 2;
    }
    return guarded(err, [&] {
        DemoSession session(p.value(QStringLiteral("db")), err);
        session.setCompany(company);
        if (p.isSet(QStringLiteral("trace-sql")))
            session.traceTo(err);
        TQuery q;
        q.setDatabaseName(DemoSession::databaseName());
        q.SQL().setText(p.positionalArguments().first());
        for (const QString& assignment : p.values(QStringLiteral("param")))
            if (!bindParam(q, assignment, QStringLiteral("vorna-host sql"), err))
                return 2;
        if (q.Execute())
            printTable(q, out);
        else
            out << q.RowsAffected() << (q.RowsAffected() == 1 ? " row affected" : " rows affected") << "\n";
        return 0;
    });
}

} // namespace
} // namespace vorna::host

VORNA_HOST_COMMAND("sql", "run one statement on the demo database and print the result", vorna::host::runSql);
