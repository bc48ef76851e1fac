/*
 * Parses one NAME=VALUE or NAME:TYPE=VALUE assignment and binds VALUE to the query parameter of
 * that name. It writes a message on the given stream and returns false when it cannot bind.
 * bindParamHelp supplies the matching help text for the option.
 */
#include "host/bind_param.h"

#include "platform/db/query.h"
#include "platform/db/value_convert.h"

#include <algorithm>

namespace vorna::host {

bool bindParam(TQuery& q, const QString& assignment, const QString& command, QTextStream& err) {
    // When there is no '=', eq is -1. left(max(-1, 0)) then gives an empty name and mid(0) the
    // whole text, so the check below refuses it. For "id:integer=5", eq is 10, name is
    // "id:integer" and value is "5".
    const int eq = static_cast<int>(assignment.indexOf(QLatin1Char('=')));
    QString name = assignment.left(std::max(eq, 0));
    const QString value = assignment.mid(eq + 1);
    QString type;
    // The type is whatever follows the first colon of the name part, lowercased: "id:Integer=5"
    // gives type "integer" and name "id".
    const int colon = static_cast<int>(name.indexOf(QLatin1Char(':')));
    if (colon >= 0) {
        type = name.mid(colon + 1).toLower();
        name = name.left(colon);
    }
    // Without a name there is nothing to bind: "=5", ":integer=5".
    if (eq < 0 || name.trimmed().isEmpty()) {
        err << command << ": --param needs NAME=VALUE, got '" << assignment << "'\n";
        return false;
    }
    TParam* p = q.FindParam(name);
    if (!p) {
        err << command << ": the statement has no parameter :" << name << "\n";
        return false;
    }
    bool ok = true;
    // An untyped value is tried as a number, then as an ISO date-time, then kept as text, so once
    // the parameter exists this path never fails. For example, "42" binds as the float 42.0.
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
        // The parameter is set even when the date is invalid; ok then turns false, so the call
        // returns false with the parameter already assigned.
        p->setAsDateTime(IsoToDateTime(value));
        ok = IsoToDateTime(value).isValid();
    } else if (type == QLatin1String("null"))
        p->Clear();
    else {
        err << command << ": unknown parameter type '" << type << "' (string, float, integer, date, null)\n";
        return false;
    }
    if (!ok)
        err << command << ": '" << value << "' is not a valid " << type << " for :" << name << "\n";
    return ok;
}


QString bindParamHelp() {
    return QStringLiteral("Bind :NAME. A number binds as a float, yyyy-MM-dd[ hh:mm:ss] as a date, "
                          "anything else as text; NAME:TYPE=VALUE forces string, float, integer, date "
                          "or null. Repeatable.");
}

} // namespace vorna::host
