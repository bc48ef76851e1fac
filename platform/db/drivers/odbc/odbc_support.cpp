/*
 * Turns ODBC diagnostics into the layer's messages and throws them, rewrites statement texts so
 * each parameter becomes a plain '?', and binds values to those markers. rewriteMarkers copies
 * quoted parts and comments verbatim and asks a callback, at every other position, whether a
 * marker starts there; NamedToOdbcMarkers walks the shared SQL tokenizer's output instead. bind()
 * then reads the markers list, whose order matches the '?' order in the rewritten text.
 */
#include "platform/db/drivers/odbc/odbc_support.h"

#include "platform/db/database_error.h"
#include "platform/db/sql_lexer.h"
#include "platform/db/value_convert.h"

#include <QRegularExpression>

namespace vorna {

QString OdbcDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle, bool sqliteBackEnd, const QString& secret) {
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    std::string message(1024, '\0');
    SQLSMALLINT length = 0;
    // The first record is the cause; later ones are its consequences.
    SQLRETURN rc = SQLGetDiagRec(handleType, handle, 1, state, &native, reinterpret_cast<SQLCHAR*>(message.data()),
                                 static_cast<SQLSMALLINT>(message.size()), &length);
    // SQL_SUCCESS_WITH_INFO with a length at or past the buffer size means the message was cut; a
    // 1500-character message is fetched again into a 1501-byte buffer, the extra byte for the
    // terminator.
    if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(message.size())) {
        message.assign(static_cast<size_t>(length) + 1, '\0');
        rc = SQLGetDiagRec(handleType, handle, 1, state, &native, reinterpret_cast<SQLCHAR*>(message.data()),
                           static_cast<SQLSMALLINT>(message.size()), &length);
    }
    QString text;
    QString sqlState;
    if (SQL_SUCCEEDED(rc)) {
        // length reports the full message even when it was cut, so it is capped at the buffer size
        // less the terminator.
        text = QString::fromUtf8(message.data(), std::min<int>(length, static_cast<int>(message.size()) - 1));
        sqlState = QString::fromLatin1(reinterpret_cast<const char*>(state), 5);
    }
    // Empty when the record could not be read, for example when SQLGetDiagRec returns SQL_NO_DATA.
    if (sqlState.isEmpty())
        return QStringLiteral("the ODBC driver reported a failure without diagnostics");
    return FormatOdbcMessage(sqlState, static_cast<int>(native), text, sqliteBackEnd, secret);
}

QString FormatOdbcMessage(const QString& sqlState, int native, QString text, bool sqliteBackEnd,
                          const QString& secret) {
    // "[unixODBC][Driver Manager]..." and "[SQLite]..." name who spoke.
    static const QRegularExpression speakers(QStringLiteral(R"(^(\[[^\]]*\])+\s*)"));
    // The pattern is anchored and repeated, so "[unixODBC][Driver Manager]Data source not found"
    // loses both bracket groups; brackets later in the text stay.
    text.remove(speakers);
    if (sqliteBackEnd) {
        // The SQLite driver repeats the engine's code after the text.
        static const QRegularExpression code(QStringLiteral(R"(\s*\(\d+\)$)"));
        text.remove(code);
    }
    text = text.trimmed();
    // Masking runs before the ORA- test, so a text returned as the server wrote it is masked as
    // well.
    text = MaskConnectionPassword(text, QStringLiteral("********"));
    if (!secret.isEmpty())
        text.replace(secret, QStringLiteral("********"));
    text = MaskSecrets(text);
    // The exception translator reads the server's own error code first.
    if (text.startsWith(QLatin1String("ORA-")))
        return text;
    // State 23000, native 19 and "UNIQUE constraint failed" give "[SQLSTATE 23000, native 19]
    // UNIQUE constraint failed".
    return QStringLiteral("[SQLSTATE %1, native %2] %3").arg(sqlState).arg(native).arg(text);
}

void ThrowOdbcError(SQLSMALLINT handleType, SQLHANDLE handle, bool sqliteBackEnd, const QString& prefix) {
    throw EDatabaseError(prefix + OdbcDiagnostics(handleType, handle, sqliteBackEnd));
}

namespace {

// Copies `sql` replacing markers; `marker` is given the text at a '?' or ':'
// outside literals, quoted names and comments, and returns how many
// characters it consumed (0: not a marker).
template <typename Marker>
TOdbcStatementText rewriteMarkers(const QString& sql, Marker marker) {
    TOdbcStatementText out;
    QString text;
    text.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        // Inside a literal or quoted name, a doubled quote is an escaped one and keeps it open.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            qsizetype j = i + 1;
            while (j < n) {
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // j is on the closing quote, or at n when the quote is unterminated; the copy includes
            // the closing quote, and an unterminated literal takes the rest of the text.
            j = std::min(j + 1, n);
            text += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            // The comment is copied up to the newline, not including it; the next pass copies the
            // newline as an ordinary character.
            qsizetype j = sql.indexOf(QLatin1Char('\n'), i);
            j = j < 0 ? n : j;
            text += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            qsizetype j = sql.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            text += QStringView(sql).mid(i, j - i);
            i = j;
        } else {
            int index = -1;
            const qsizetype used = marker(sql, i, index);
            if (used > 0) {
                text += QLatin1Char('?');
                out.markers.push_back(index);
                i += used;
            } else {
                text += c;
                ++i;
            }
        }
    }
    out.utf8 = text.toStdString();
    return out;
}

} // namespace

TOdbcStatementText NumberedToOdbcMarkers(const QString& sql) {
    return rewriteMarkers(sql, [](const QString& s, qsizetype i, int& index) -> qsizetype {
        // Only a '?' followed by at least one digit is a marker; a bare '?' returns 0 and is
        // copied as it stands.
        if (s.at(i) != QLatin1Char('?'))
            return 0;
        qsizetype j = i + 1;
        while (j < s.size() && s.at(j).isDigit())
            ++j;
        if (j == i + 1)
            return 0;
        // N counts from 1: "?3" gives index 2 and consumes two characters.
        index = s.mid(i + 1, j - i - 1).toInt() - 1;
        return j - i;
    });
}

TOdbcStatementText NamedToOdbcMarkers(const QString& sql, QStringList& names) {
    // The same tokens the query reads its parameter names from, so every
    // name it asks a value for is a marker here and nothing else is.
    TOdbcStatementText out;
    QString text;
    text.reserve(sql.size());
    for (const SqlToken& t : TokenizeSql(sql)) {
        if (t.kind != SqlToken::Param) {
            text += t.text;
            continue;
        }
        int index = -1;
        // Names compare without regard to case, so ":Id" and ":ID" share one index; entries
        // already in names keep their indices.
        for (int k = 0; k < names.size() && index < 0; ++k)
            if (names[k].compare(t.text, Qt::CaseInsensitive) == 0)
                index = k;
        if (index < 0) {
            names << t.text;
            index = static_cast<int>(names.size()) - 1;
        }
        text += QLatin1Char('?');
        out.markers.push_back(index);
    }
    out.utf8 = text.toStdString();
    return out;
}

void TOdbcParamBuffers::bind(SQLHSTMT stmt, const TOdbcStatementText& text,
                             const std::vector<const TBoundParam*>& byIndex, bool sqliteBackEnd) {
    // One fresh slot per marker, replacing any earlier buffers; the driver holds pointers into
    // slots_ until the statement runs.
    slots_.assign(text.markers.size(), Slot{});
    for (size_t m = 0; m < text.markers.size(); ++m) {
        Slot& slot = slots_[m];
        const int index = text.markers[m];
        // A negative or out-of-range marker index binds as null.
        const TBoundParam* p = index >= 0 && static_cast<size_t>(index) < byIndex.size() ? byIndex[static_cast<size_t>(index)] : nullptr;
        SQLSMALLINT cType = SQL_C_CHAR;
        SQLSMALLINT sqlType = SQL_VARCHAR;
        SQLULEN columnSize = 1;
        SQLSMALLINT digits = 0;
        SQLPOINTER value = nullptr;
        SQLLEN bufferLength = 0;
        bool isNull = !p || p->value.isNull();
        if (!isNull) {
            switch (p->type) {
            case TFieldType::ftFloat:
            case TFieldType::ftBCD:
                slot.real = p->value.toDouble();
                cType = SQL_C_DOUBLE;
                sqlType = SQL_DOUBLE;
                columnSize = 15;
                value = &slot.real;
                break;
            case TFieldType::ftInteger:
            case TFieldType::ftSmallint:
                slot.integer = p->value.toLongLong();
                cType = SQL_C_SBIGINT;
                sqlType = SQL_BIGINT;
                columnSize = 19;
                value = &slot.integer;
                break;
            case TFieldType::ftDate:
            case TFieldType::ftDateTime:
            case TFieldType::ftTime:
                // The ISO text leaves value null, so it takes the length branch below as
                // SQL_C_CHAR.
                if (sqliteBackEnd) {
                    // The engine keeps dates as ISO text, as the embedded driver binds them.
                    slot.bytes = DateTimeToIso(p->value.toDateTime()).toStdString();
                } else {
                    const QDateTime dt = p->value.toDateTime();
                    slot.stamp.year = static_cast<SQLSMALLINT>(dt.date().year());
                    slot.stamp.month = static_cast<SQLUSMALLINT>(dt.date().month());
                    slot.stamp.day = static_cast<SQLUSMALLINT>(dt.date().day());
                    slot.stamp.hour = static_cast<SQLUSMALLINT>(dt.time().hour());
                    slot.stamp.minute = static_cast<SQLUSMALLINT>(dt.time().minute());
                    slot.stamp.second = static_cast<SQLUSMALLINT>(dt.time().second());
                    cType = SQL_C_TYPE_TIMESTAMP;
                    sqlType = SQL_TYPE_TIMESTAMP;
                    columnSize = 19;
                    value = &slot.stamp;
                }
                break;
            case TFieldType::ftBlob: {
                const QByteArray b = p->value.toByteArray();
                slot.bytes.assign(b.constData(), static_cast<size_t>(b.size()));
                cType = SQL_C_BINARY;
                // value stays null so the blob takes the length branch; its C type is not
                // SQL_C_CHAR, so the 4000-byte rule does not apply.
                sqlType = SQL_LONGVARBINARY;
                break;
            }
            default: {
                const QString s = p->value.toString();
                if (s.isEmpty())
                    isNull = true;  // the server knows no empty text
                else
                    slot.bytes = s.toStdString();
                break;
            }
            }
        }
        if (isNull) {
            // A null still passes a type and a pointer; with SQL_NULL_DATA as the indicator, no
            // bytes are read.
            slot.indicator = SQL_NULL_DATA;
            cType = SQL_C_CHAR;
            sqlType = SQL_VARCHAR;
            value = slot.bytes.data();
        } else if (!value) {
            // Texts and bytes: their length, which may hold zero bytes.
            value = slot.bytes.data();
            slot.indicator = static_cast<SQLLEN>(slot.bytes.size());
            bufferLength = slot.indicator;
            // An empty blob still declares a column size of 1; text of 5000 bytes becomes
            // SQL_LONGVARCHAR.
            columnSize = std::max<SQLULEN>(1, slot.bytes.size());
            if (cType == SQL_C_CHAR && slot.bytes.size() > 4000)
                sqlType = SQL_LONGVARCHAR;
        } else {
            // For fixed-size C types the driver takes the length from cType; the indicator only
            // says the value is not null.
            slot.indicator = 0;
        }
        // ODBC numbers parameters from 1, so marker m binds as parameter m + 1; the indicator
        // stays in the slot for the driver to read when the statement runs.
        const SQLRETURN rc = SQLBindParameter(stmt, static_cast<SQLUSMALLINT>(m + 1), SQL_PARAM_INPUT, cType, sqlType,
                                              columnSize, digits, value, bufferLength, &slot.indicator);
        if (!SQL_SUCCEEDED(rc))
            ThrowOdbcError(SQL_HANDLE_STMT, stmt, sqliteBackEnd);
    }
}

} // namespace vorna
