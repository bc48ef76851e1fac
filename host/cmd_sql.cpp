#include "host/command.h"
#include "host/database/demo_database.h"
#include "host/demo_session.h"
#include "platform/db/query.h"
#include "platform/db/value_convert.h"

#include <QCommandLineParser>
#include <QRegularExpression>
#include <QTextStream>

namespace vorna::host {
namespace {

// NAME=VALUE or NAME:TYPE=VALUE. Without a type a number binds as a float
// (the server's numbers), an ISO date as a date-time, anything else as text.
bool bindParam(TQuery& q, const QString& assignment, QTextStream& err) {
    const int eq = static_cast<int>(assignment.indexOf(QLatin1Char('=')));
    if (eq <= 0) {
        err << "vorna-host sql: --param needs NAME=VALUE, got '" << assignment << "'\n";
        return false;
    }
    QString name = assignment.left(eq);
    const QString value = assignment.mid(eq + 1);
    QString type;
    const int colon = static_cast<int>(name.indexOf(QLatin1Char(':')));
    if (colon > 0) {
        type = name.mid(colon + 1).toLower();
        name = name.left(colon);
    }
    TParam* p = q.FindParam(name);
    if (!p) {
        err << "vorna-host sql: the statement has no parameter :" << name << "\n";
        return false;
    }
    bool ok = true;
    if (type.isEmpty()) {
        const double d = value.toDouble(&ok);
        if (ok)
            p->setAsFloat(d);
        else if (IsoToDateTime(value).isValid())
            p->setAsDateTime(IsoToDateTime(value));
        else
            p->setAsString(value);
        return true;
    }
    if (type == QLatin1String("string"))
        p->setAsString(value);
    else if (type == QLatin1String("float"))
        p->setAsFloat(value.toDouble(&ok));
    else if (type == QLatin1String("integer"))
        p->setAsInteger(value.toLongLong(&ok));
    else if (type == QLatin1String("date")) {
        p->setAsDateTime(IsoToDateTime(value));
        ok = IsoToDateTime(value).isValid();
    } else if (type == QLatin1String("null"))
        p->Clear();
    else {
        err << "vorna-host sql: unknown parameter type '" << type << "' (string, float, integer, date, null)\n";
        return false;
    }
    if (!ok)
        err << "vorna-host sql: '" << value << "' is not a valid " << type << " for :" << name << "\n";
    return ok;
}

bool isNumeric(TFieldType t) {
    return t == TFieldType::ftFloat || t == TFieldType::ftInteger || t == TFieldType::ftSmallint;
}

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
            const bool right = !header && isNumeric(q.Fields(c).DataType());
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
                 QStringLiteral("Bind :NAME. A number binds as a float, yyyy-MM-dd[ hh:mm:ss] as a date, "
                                "anything else as text; NAME:TYPE=VALUE forces string, float, integer, date "
                                "or null. Repeatable."),
                 QStringLiteral("NAME=VALUE")});
    p.addOption({QStringLiteral("company"), QStringLiteral("Company of the session (default 1)."),
                 QStringLiteral("N"), QStringLiteral("1")});
    if (!p.parse(QStringList{QStringLiteral("vorna-host sql")} + args)) {
        err << "vorna-host sql: " << p.errorText() << "\n";
        return 2;
    }
    if (p.isSet(QStringLiteral("help"))) {
        out << p.helpText();
        return 0;
    }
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
            if (!bindParam(q, assignment, err))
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
