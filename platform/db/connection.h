#pragma once

#include "platform/core/platform_export.h"
#include "platform/db/field_type.h"
#include "platform/db/row_buffer.h"

#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>

namespace vorna {

class TSession;

// A parameter as a query binds it: the name as written after the colon and
// the value with its type (a null QVariant binds SQL NULL).
struct TBoundParam {
    QString name;
    TFieldType type = TFieldType::ftUnknown;
    QVariant value;
    bool secret = false;  // never shown in a trace (see TParam::setSecret)
};

struct TColumnInfo {
    QString name;
    TFieldType type = TFieldType::ftUnknown;
};

// The rows of one executed statement, read forward only.
class VORNA_PLATFORM_API TCursor {
public:
    virtual ~TCursor();
    virtual int columnCount() const = 0;
    virtual const TColumnInfo& column(int i) const = 0;
    // Appends the next row to `rows` (columnCount() values); false at the end.
    virtual bool fetch(TRowBuffer& rows) = 0;
    virtual qint64 rowsAffected() const = 0;
};

// An open connection of a driver. Its address is the database handle that
// hosts pass around; the session that opened it owns it.
class VORNA_PLATFORM_API TConnection {
public:
    explicit TConnection(TSession& session) : session_(session) {}
    virtual ~TConnection();
    TConnection(const TConnection&) = delete;
    TConnection& operator=(const TConnection&) = delete;

    TSession& session() const { return session_; }
    virtual QString driverName() const = 0;

    // Runs a statement in the application's SQL dialect with its parameters
    // bound by name. The cursor stays valid until it is destroyed.
    virtual std::unique_ptr<TCursor> execute(const QString& sql,
                                             const QVector<TBoundParam>& params) = 0;

private:
    TSession& session_;
};

using TDbHandle = TConnection*;

} // namespace vorna
