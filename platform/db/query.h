#pragma once

#include "platform/core/platform_export.h"
#include "platform/core/tstrings.h"
#include "platform/db/connection.h"
#include "platform/db/field_type.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace vorna {

class TDatabase;
class TQuery;
class TSession;

// One named parameter of a query; every occurrence of the name in the
// statement takes this one value.
class VORNA_PLATFORM_API TParam {
public:
    explicit TParam(QString name) : name_(std::move(name)) {}

    const QString& Name() const { return name_; }
    TFieldType DataType() const { return type_; }
    const QVariant& Value() const { return value_; }
    bool IsNull() const { return value_.isNull(); }

    void setAsString(const QString& v);
    void setAsFloat(double v);
    void setAsInteger(qint64 v);
    void setAsDateTime(const QDateTime& v);
    void Clear();  // binds null
    // A variant takes the type of what it holds.
    void setValue(const QVariant& v);
    // Takes the other parameter's type and value, keeping this name.
    void AssignValue(const TParam& other) {
        type_ = other.type_;
        value_ = other.value_;
    }

    QString AsString() const;
    double AsFloat() const;

    // A value that is a secret under a name that does not say so (a
    // password written as one row of a name/value table): traces show it
    // masked. A value whose parameter's name says it is a password is
    // masked without this (NamesSecret).
    void setSecret(bool secret) { secret_ = secret; }
    bool IsSecret() const { return secret_; }

private:
    QString name_;
    TFieldType type_ = TFieldType::ftUnknown;
    QVariant value_;
    bool secret_ = false;
};

// A column of an open query, read on its current row.
class VORNA_PLATFORM_API TField {
public:
    TField(TQuery& query, int index, QString name, TFieldType type);

    const QString& FieldName() const { return name_; }
    TFieldType DataType() const { return type_; }
    int Index() const { return index_; }
    const QString& DisplayLabel() const { return label_; }
    void setDisplayLabel(const QString& label) { label_ = label; }
    bool Visible() const { return visible_; }
    void setVisible(bool on) { visible_ = on; }

    // The value on the current row, typed after the field (null when the
    // column is null or the query has no row).
    QVariant Value() const;
    bool IsNull() const;
    QString AsString() const;
    double AsFloat() const;
    qint64 AsInteger() const;
    QDateTime AsDateTime() const;
    QByteArray AsBytes() const;
    // The text of the current row as UTF-8 (empty for null), as TQuery::cellUtf8.
    QByteArray AsUtf8() const;
    // The value of the current row as stored, as TQuery::cell.
    QVariant StoredValue() const;

    // Changes the value of the current row in memory only.
    void setValue(const QVariant& v);
    void setAsString(const QString& v) { setValue(v); }
    void setAsFloat(double v) { setValue(v); }

private:
    // What the inline accessors leave to the general conversions.
    QString asStringSlow() const;
    double asFloatSlow() const;
    qint64 asIntegerSlow() const;

    TQuery& query_;
    int index_;
    QString name_;
    QString label_;
    TFieldType type_;
    bool visible_ = true;
};

// A statement on a named database: text in lines, named parameters,
// Open/ExecSQL and a cursor over the rows, fetched as it moves on.
class VORNA_PLATFORM_API TQuery : public QObject {
    Q_OBJECT
public:
    explicit TQuery(QObject* owner = nullptr, TSession* session = nullptr);
    ~TQuery() override;

    const QString& DatabaseName() const { return databaseName_; }
    void setDatabaseName(const QString& name);

    // The statement, a list of lines joined with line feeds when sent.
    // Changing it closes the query and re-reads the parameter names.
    TStrings& SQL() { return sql_; }
    const TStrings& SQL() const { return sql_; }

    int ParamCount();
    TParam& Params(int i);
    TParam& ParamByName(const QString& name);
    TParam* FindParam(const QString& name);  // null when the text has no such parameter

    void Open();
    void Close();
    void ExecSQL();
    // Runs the statement whatever it is: with a result the query is open on
    // its rows (true); without one RowsAffected tells what it did (false).
    bool Execute();
    bool Active() const { return active_; }
    // A forward-only query keeps its current row only: Next reads the next
    // row in its place, so a result of any size costs the memory of one row.
    // Moving back (First after Next, Prior, RecNo back) raises. Set it while
    // the query is closed.
    bool UniDirectional() const { return uniDirectional_; }
    void setUniDirectional(bool on);
    // A new forward-only query running the same statement on the same
    // database with the parameters' present values, open on its first row.
    // Null when this query is the better source for one pass over its rows:
    // forward-only already, closed, every row already in, or rows changed
    // in memory (a copy would not have the changes).
    std::unique_ptr<TQuery> OpenForwardCopy();
    // Whether a value of a fetched row was changed in memory.
    bool HasEdits() const;
    void setActive(bool on) { on ? Open() : Close(); }
    qint64 RowsAffected() const { return rowsAffected_; }

    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    bool IsEmpty() const;
    // Reads every remaining row to count them.
    int RecordCount();
    // 1 for the first row; 0 when there is none.
    int RecNo() const { return current_ < 0 ? 0 : passed_ + current_ + 1; }
    // Moves to the 1-based row (clamped to the rows there are).
    void setRecNo(int recNo);

    int FieldCount() const { return static_cast<int>(fields_.size()); }
    TField& Fields(int i) const { return *fields_.at(i); }
    TField& FieldByName(const QString& name) const;
    TField* FindField(const QString& name) const;

    // Rows fetched so far, and random access to them (for grids).
    int fetchedCount() const { return rows_.rows(); }
    bool allFetched() const { return cursor_ == nullptr; }
    // Fetches up to `count` more rows; returns how many arrived.
    int fetchMore(int count);
    // The stored value (qlonglong, double, QString, QByteArray or null).
    QVariant cell(int row, int column) const { return rows_.value(row, column); }
    // The cell's text as UTF-8 (empty for null), without making a QString of
    // it first: for exports that pass texts on as they are.
    QByteArray cellUtf8(int row, int column) const;
    void setCell(int row, int column, const QVariant& v);

    TDatabase* Database() const { return database_; }

signals:
    void opened();
    void closed();
    void cellChanged(int row, int column);

private:
    friend class TField;
    friend class TForwardPass;
    bool startForwardWalk();
    void endForwardWalk();
    void ensureFrom(int recNo);
    void reexecute();
    void sqlChanged();
    void parseParams();
    TParam* findParsed(const QString& name);
    TDatabase& resolveDatabase();
    QVector<TBoundParam> boundParams();
    const QString& statementText();
    QVariant typedValue(int row, int column) const;
    const TRowBuffer& rows() const { return rows_; }
    bool fetchRow();
    bool fetchInPlace();
    void checkBackward(int recNo) const;
    void rewind();

    TSession* session_;
    QString databaseName_;
    TStrings sql_;
    // The lines joined as sent, and the lines they were joined from: a query
    // opened again sends the same text without joining it anew.
    QStringList sentLines_;
    QString sentText_;
    bool paramsParsed_ = false;
    std::vector<std::unique_ptr<TParam>> params_;
    std::vector<std::unique_ptr<TField>> fields_;
    std::unique_ptr<TCursor> cursor_;
    TDatabase* database_ = nullptr;
    TRowBuffer rows_;
    TRowBuffer spare_;  // the next row of a forward-only query
    bool uniDirectional_ = false;
    bool walking_ = false;  // forward-only for the length of a pass
    int passed_ = 0;    // rows a forward-only query has moved past
    int current_ = -1;
    bool active_ = false;
    bool eof_ = true;
    bool bof_ = true;
    qint64 rowsAffected_ = 0;
};

// The accessors run for every field of every row: a value stored as it was
// read and of the kind asked for is read here, inline; anything else
// (no row, null, a value changed in memory, a conversion) out of line.
inline bool TField::IsNull() const {
    return query_.current_ < 0 || query_.rows_.isNull(query_.current_, index_);
}

inline QString TField::AsString() const {
    const int r = query_.current_;
    if (r >= 0 && (type_ == TFieldType::ftString || type_ == TFieldType::ftMemo) &&
        query_.rows_.storedAs(r, index_, TRowBuffer::Kind::Text))
        return query_.rows_.storedText(r, index_);
    return asStringSlow();
}

inline double TField::AsFloat() const {
    const int r = query_.current_;
    if (r >= 0) {
        // A number column holds whole values as integers.
        const TRowBuffer& rows = query_.rows_;
        if (rows.storedAs(r, index_, TRowBuffer::Kind::Real))
            return rows.real(r, index_);
        if (rows.storedAs(r, index_, TRowBuffer::Kind::Integer))
            return static_cast<double>(rows.integer(r, index_));
    }
    return asFloatSlow();
}

inline qint64 TField::AsInteger() const {
    const int r = query_.current_;
    if (r >= 0 && query_.rows_.storedAs(r, index_, TRowBuffer::Kind::Integer))
        return query_.rows_.integer(r, index_);
    return asIntegerSlow();
}

// One pass over every row of an open query from its first, for a reader
// that reads each row once (an export, a report), holding one row at a time
// whatever the row count. A query that holds its first row only moves
// forward only itself while the pass lasts: afterwards it stands on its last
// row, and going back runs its statement again to read the rows anew. One
// that holds more rows (a grid shows them) is left as it is and a
// forward-only copy of it is read. A query that moves forward only already,
// holds every row or has rows changed in memory is read as it is.
class VORNA_PLATFORM_API TForwardPass {
public:
    explicit TForwardPass(TQuery& query);
    ~TForwardPass();
    TForwardPass(const TForwardPass&) = delete;
    TForwardPass& operator=(const TForwardPass&) = delete;

    // The query to read, on the first row.
    TQuery& Rows() const { return copy_ ? *copy_ : query_; }

private:
    TQuery& query_;
    std::unique_ptr<TQuery> copy_;
    bool walking_ = false;
};

} // namespace vorna
