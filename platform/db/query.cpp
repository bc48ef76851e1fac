/*
 * TParam holds a typed value per named parameter, TField reads one column on its query's current
 * row, and TQuery runs its text on a database resolved by name and pulls rows from a cursor into a
 * row buffer only as navigation needs them. Parameters are parsed lazily from the text and rebuilt
 * when it changes, keeping values by name. Once every row is in, the cursor is released, which is
 * what allFetched tests. In forward-only mode each next row is fetched into a spare buffer and
 * swapped in, with passed_ counting rows left behind so RecNo stays 1-based over the whole result;
 * TForwardPass switches this on for one pass, and going back afterwards runs the statement again.
 */
#include "platform/db/query.h"

#include "platform/core/format_settings.h"
#include "platform/db/database.h"
#include "platform/db/database_error.h"
#include "platform/db/session.h"
#include "platform/db/sql_lexer.h"
#include "platform/db/value_convert.h"

namespace vorna {

// ---- TParam ---------------------------------------------------------------

void TParam::setAsString(const QString& v) {
    // Each setter sets the type with the value; a type other than ftUnknown is what boundParams
    // accepts as given.
    type_ = TFieldType::ftString;
    value_ = v;
}

void TParam::setAsFloat(double v) {
    type_ = TFieldType::ftFloat;
    value_ = v;
}

void TParam::setAsInteger(qint64 v) {
    type_ = TFieldType::ftInteger;
    value_ = v;
}

void TParam::setAsDateTime(const QDateTime& v) {
    type_ = TFieldType::ftDateTime;
    value_ = v;
}

void TParam::Clear() {
    // A cleared parameter binds null; give it a type so it counts as set.
    if (type_ == TFieldType::ftUnknown)
        type_ = TFieldType::ftString;
    value_ = QVariant();
}

void TParam::setValue(const QVariant& v) {
    // A null variant of any kind binds null, keeping the parameter's type or making it a string.
    if (v.isNull()) {
        Clear();
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: setAsFloat(v.toDouble()); break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short: setAsInteger(v.toLongLong()); break;
    // Bools bind as the integers 1 and 0.
    case QMetaType::Bool: setAsInteger(v.toBool() ? 1 : 0); break;
    case QMetaType::QDateTime: setAsDateTime(v.toDateTime()); break;
    // A date binds as a date-time at the start of that day.
    case QMetaType::QDate: setAsDateTime(v.toDate().startOfDay()); break;
    // Any other kind, a time or byte array included, binds as its text with a string type.
    default: setAsString(v.toString()); break;
    }
}

// Converts through the stored type, so an integer parameter set to 42 gives the text of 42.
QString TParam::AsString() const { return VariantToText(value_, type_); }
double TParam::AsFloat() const { return VariantToFloat(value_, type_); }

// ---- TField ---------------------------------------------------------------

TField::TField(TQuery& query, int index, QString name, TFieldType type)
    : query_(query), index_(index), name_(std::move(name)), label_(name_), type_(type) {}

// RecNo 0 means no current row, so the field reads empty instead of indexing the buffer with -1.
QByteArray TField::AsUtf8() const {
    return query_.RecNo() == 0 ? QByteArray() : query_.cellUtf8(query_.current_, index_);
}

QVariant TField::StoredValue() const {
    return query_.RecNo() == 0 ? QVariant() : query_.cell(query_.current_, index_);
}

// The stored cell is converted to the field's declared type by TypedVariant.
QVariant TField::Value() const {
    return query_.RecNo() == 0 ? QVariant() : query_.typedValue(query_.current_, index_);
}

// The accessors' common cases (no value changed in memory, the stored kind
// the one asked for) are read inline; the rest come here.
QString TField::asStringSlow() const {
    const int r = query_.current_;
    if (r < 0)
        return QString();
    const TRowBuffer& rows = query_.rows();
    const TRowBuffer::Kind kind = rows.kind(r, index_);
    if (kind == TRowBuffer::Kind::Null)
        return QString();
    // Text on a string or memo field is read directly; other kinds, or text on another field type,
    // convert through VariantToText with the field's type.
    if (kind == TRowBuffer::Kind::Text && (type_ == TFieldType::ftString || type_ == TFieldType::ftMemo))
        return rows.text(r, index_);
    return VariantToText(rows.value(r, index_), type_);
}

double TField::asFloatSlow() const {
    const int r = query_.current_;
    if (r < 0)
        return 0.0;
    const TRowBuffer& rows = query_.rows();
    // anyEdited is tested first so the per-cell edited lookup runs only when some cell was
    // changed; an edited real or integer cell falls through to the general conversion.
    const bool edited = rows.anyEdited() && rows.edited(r, index_);
    switch (rows.kind(r, index_)) {
    case TRowBuffer::Kind::Null: return 0.0;
    case TRowBuffer::Kind::Real:
        if (!edited)
            return rows.real(r, index_);
        break;
    case TRowBuffer::Kind::Integer:
        if (!edited)
            return static_cast<double>(rows.integer(r, index_));
        break;
    default: break;
    }
    return VariantToFloat(rows.value(r, index_), type_);
}

qint64 TField::asIntegerSlow() const {
    const int r = query_.current_;
    if (r < 0)
        return 0;
    const TRowBuffer& rows = query_.rows();
    switch (rows.kind(r, index_)) {
    case TRowBuffer::Kind::Null: return 0;
    case TRowBuffer::Kind::Integer:
        // An integer cell is returned as stored unless it was edited; real, text and edited cells
        // convert through VariantToInteger.
        if (!rows.anyEdited() || !rows.edited(r, index_))
            return rows.integer(r, index_);
        break;
    default: break;
    }
    return VariantToInteger(rows.value(r, index_), type_);
}

QDateTime TField::AsDateTime() const {
    // Null or no row gives an invalid QDateTime; otherwise the stored cell is converted by the
    // field's type.
    return IsNull() ? QDateTime() : VariantToDateTime(query_.cell(query_.current_, index_), type_);
}

QByteArray TField::AsBytes() const {
    if (IsNull())
        return {};
    // A blob gives its bytes as stored; any other kind gives its variant text as UTF-8.
    return query_.rows().kind(query_.current_, index_) == TRowBuffer::Kind::Blob
               ? query_.rows().bytes(query_.current_, index_)
               : query_.cell(query_.current_, index_).toString().toUtf8();
}

void TField::setValue(const QVariant& v) {
    // Only the in-memory buffer changes; setCell emits cellChanged.
    if (query_.RecNo() == 0)
        throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    query_.setCell(query_.current_, index_, v);
}

// ---- TQuery ---------------------------------------------------------------

TQuery::TQuery(QObject* owner, TSession* session)
    : QObject(owner), session_(session ? session : &TSession::Default()) {
    // Any change to the lines closes the query and marks the parameters for parsing again.
    sql_.OnChange = [this] { sqlChanged(); };
}

TQuery::~TQuery() {
    // The callback captures this, so it is detached before Close and destruction.
    sql_.OnChange = nullptr;
    Close();
}

void TQuery::setDatabaseName(const QString& name) {
    // Allowed only while closed; an open query raises.
    if (active_)
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
    databaseName_ = name;
}

void TQuery::setUniDirectional(bool on) {
    if (active_)
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
    uniDirectional_ = on;
}

std::unique_ptr<TQuery> TQuery::OpenForwardCopy() {
    if (!active_ || uniDirectional_ || allFetched() || HasEdits())
        return nullptr;
    auto copy = std::make_unique<TQuery>(nullptr, session_);
    copy->setDatabaseName(databaseName_);
    copy->SQL().Assign(sql_);
    // Parsing here lets the loop see every name of this text even when none was asked for yet.
    parseParams();
    for (const auto& p : params_) {
        // Only parameters that were given a value are copied; the copy parses the same text
        // through its own FindParam.
        if (TParam* same = copy->FindParam(p->Name()); same && p->DataType() != TFieldType::ftUnknown)
            same->AssignValue(*p);
    }
    copy->setUniDirectional(true);
    // Open raises when the statement yields no rows, and the copy is then destroyed with its
    // unique_ptr.
    copy->Open();
    // The fields as this query shows them.
    for (int i = 0; i < std::min(FieldCount(), copy->FieldCount()); ++i) {
        copy->Fields(i).setDisplayLabel(Fields(i).DisplayLabel());
        copy->Fields(i).setVisible(Fields(i).Visible());
    }
    return copy;
}

bool TQuery::HasEdits() const { return rows_.anyEdited(); }

bool TQuery::startForwardWalk() {
    // Walking in place needs exactly one fetched row and none passed, so going forward only drops
    // no row beyond the first.
    if (!active_ || uniDirectional_ || allFetched() || HasEdits() || passed_ > 0 || fetchedCount() != 1)
        return false;
    // rewind leaves the query on its one held row, row 1, before forward-only starts.
    rewind();
    uniDirectional_ = true;
    walking_ = true;
    return true;
}

void TQuery::endForwardWalk() {
    if (!walking_)
        return;
    // Only a walk is undone; passed_ stays, so the query remains on its last row and going back
    // re-executes through ensureFrom.
    uniDirectional_ = false;
    walking_ = false;
}

// A query that moved forward only for a pass kept none of the rows it
// passed: going back to one of them reads the rows anew.
void TQuery::ensureFrom(int recNo) {
    // Example: after a walk passed_ is 9 and row 10 is held; setRecNo(3) sees 3 <= 9 and
    // re-executes, while setRecNo(10) does not.
    if (!uniDirectional_ && passed_ > 0 && recNo <= passed_)
        reexecute();
}

// Runs the statement anew with the parameters' present values; the column count must match because
// the existing TField objects, with their labels and visibility, are kept.
void TQuery::reexecute() {
    TDatabase& db = resolveDatabase();
    const QString& text = statementText();
    const QVector<TBoundParam> params = boundParams();
    session_->trace(text, params);
    std::unique_ptr<TCursor> cursor = db.Handle()->execute(text, params);
    if (cursor->columnCount() != FieldCount())
        throw EDatabaseError(QStringLiteral("The statement no longer gives the columns the query shows"));
    rows_.reset(FieldCount());
    // passed_ 0 makes RecNo count from the new result's first row; current_ -1 leaves positioning
    // to the caller.
    spare_.reset(0);
    cursor_ = std::move(cursor);
    passed_ = 0;
    current_ = -1;
}

// First brings an open query to row 1; if it can walk in place it does, otherwise a copy is tried,
// and if that is null too Rows() reads the query as it is.
TForwardPass::TForwardPass(TQuery& query) : query_(query) {
    query_.First();
    walking_ = query_.startForwardWalk();
    if (!walking_)
        copy_ = query_.OpenForwardCopy();
}

TForwardPass::~TForwardPass() {
    // Only an in-place walk is undone; a copy is destroyed with the pass.
    if (walking_)
        query_.endForwardWalk();
}

void TQuery::sqlChanged() {
    // Parameter values are not lost here: parseParams copies them by name from the old list.
    Close();
    paramsParsed_ = false;
}

void TQuery::parseParams() {
    if (paramsParsed_)
        return;
    std::vector<std::unique_ptr<TParam>> fresh;
    for (const QString& name : SqlParamNames(sql_.joined())) {
        auto p = std::make_unique<TParam>(name);
        // A value already given under the same name survives a new text.
        if (const TParam* old = findParsed(name))
            p->AssignValue(*old);
        fresh.push_back(std::move(p));
    }
    // The old list is replaced only after every new parameter was built, because findParsed
    // searched it above.
    params_ = std::move(fresh);
    paramsParsed_ = true;
}

// Each parameter accessor parses on first use after a text change, so values can be set before
// opening.
int TQuery::ParamCount() {
    parseParams();
    return static_cast<int>(params_.size());
}

TParam& TQuery::Params(int i) {
    parseParams();
    return *params_.at(i);
}

TParam* TQuery::FindParam(const QString& name) {
    parseParams();
    return findParsed(name);
}

TParam* TQuery::findParsed(const QString& name) {
    // Names match case-insensitively; the first match wins.
    for (auto& p : params_)
        if (p->Name().compare(name, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

TParam& TQuery::ParamByName(const QString& name) {
    if (TParam* p = FindParam(name))
        return *p;
    throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
}

TDatabase& TQuery::resolveDatabase() {
    // An unknown name raises; a known database that is not connected is opened on demand, which
    // may raise too.
    TDatabase* db = session_->findDatabase(databaseName_);
    if (!db)
        throw EDatabaseError(QStringLiteral("Unknown database: '%1'").arg(databaseName_));
    if (!db->Connected())
        db->Open();
    return *db;
}

QVector<TBoundParam> TQuery::boundParams() {
    parseParams();
    QVector<TBoundParam> out;
    out.reserve(static_cast<int>(params_.size()));
    for (const auto& p : params_) {
        // A parameter never given a value stops execution; one cleared binds null.
        if (p->DataType() == TFieldType::ftUnknown)
            throw EDatabaseError(QStringLiteral("No value for parameter '%1'").arg(p->Name()));
        out.append(TBoundParam{p->Name(), p->DataType(), p->Value(), p->IsSecret()});
    }
    return out;
}

const QString& TQuery::statementText() {
    // Lists that share their lines compare equal at once; a changed list
    // never shares them.
    if (sentLines_.isEmpty() || sentLines_ != sql_.lines()) {
        sentLines_ = sql_.lines();
        sentText_ = sql_.joined();
    }
    return sentText_;
}

void TQuery::Open() {
    if (active_)
        return;
    // Execute returns false for a statement without columns, which Open treats as an error after
    // that statement has already run.
    if (!Execute())
        throw EDatabaseError(QStringLiteral("Error creating cursor handle"));
}

bool TQuery::Execute() {
    // Running again closes first, releasing the old cursor and fields.
    if (active_)
        Close();
    TDatabase& db = resolveDatabase();
    const QString& text = statementText();
    const QVector<TBoundParam> params = boundParams();
    session_->trace(text, params);
    std::unique_ptr<TCursor> cursor = db.Handle()->execute(text, params);
    // A statement without columns leaves the query closed and records only RowsAffected.
    if (cursor->columnCount() == 0) {
        rowsAffected_ = cursor->rowsAffected();
        return false;
    }
    const int cols = cursor->columnCount();
    for (int i = 0; i < cols; ++i) {
        const TColumnInfo& c = cursor->column(i);
        // Fields come from the cursor's column names and types; Close clears them.
        fields_.push_back(std::make_unique<TField>(*this, i, c.name, c.type));
    }
    rows_.reset(cols);
    cursor_ = std::move(cursor);
    database_ = &db;
    // The database is told of the open dataset; Close detaches it.
    db.attachDataSet(this);
    active_ = true;
    // rewind fetches the first row, so the query opens on row 1, or empty with Eof set.
    rewind();
    emit opened();
    return true;
}

void TQuery::ExecSQL() {
    // A statement that yields rows is run to its end and its rows dropped.
    if (Execute()) {
        // RecordCount fetches every remaining row.
        RecordCount();
        Close();
    }
}

void TQuery::Close() {
    // endForwardWalk runs before the active check, so a walk flag is cleared on a closed query
    // too.
    endForwardWalk();
    if (!active_)
        return;
    cursor_.reset();
    rows_.reset(0);
    spare_.reset(0);
    fields_.clear();
    passed_ = 0;
    current_ = -1;
    eof_ = bof_ = true;
    active_ = false;
    if (database_)
        database_->detachDataSet(this);
    database_ = nullptr;
    emit closed();
}

bool TQuery::fetchRow() {
    if (!cursor_)
        return false;
    // The mark lets a fetch that throws midway leave no partial row in the buffer.
    const size_t before = rows_.mark();
    bool got = false;
    try {
        got = cursor_->fetch(rows_);
    } catch (...) {
        rows_.truncateToMark(before);
        throw;
    }
    if (!got)
        cursor_.reset();  // every row is in; release the statement
    return got;
}

// The next row of a forward-only query takes the place of the current one;
// at the end the current row stays.
bool TQuery::fetchInPlace() {
    if (!cursor_)
        return false;
    // The spare buffer is shaped again when its column count differs, as after reexecute reset it
    // to zero columns.
    if (spare_.columns() != rows_.columns())
        spare_.reset(rows_.columns());
    bool got = false;
    try {
        got = cursor_->fetch(spare_);
    } catch (...) {
        spare_.clearRows();
        throw;
    }
    if (!got) {
        // At the end the cursor is released and the current row stays in rows_.
        cursor_.reset();
        return false;
    }
    // The rows held before the swap count as passed: with one held row passed_ grows by one per
    // step, so RecNo is passed_ + 1.
    passed_ += rows_.rows();
    std::swap(rows_, spare_);
    // The previous row, now in spare_, is cleared so the next fetch starts empty.
    spare_.clearRows();
    current_ = 0;
    return true;
}

void TQuery::checkBackward(int recNo) const {
    // Example: with passed_ 4 the query holds row 5, so any recNo of 4 or less raises.
    if (uniDirectional_ && recNo <= passed_)
        throw EDatabaseError(QStringLiteral("Operation not allowed on a unidirectional dataset"));
}

QByteArray TQuery::cellUtf8(int row, int column) const {
    switch (rows_.kind(row, column)) {
    // An edited cell whose kind is null is read through its current value; an unedited null gives
    // empty bytes.
    case TRowBuffer::Kind::Null: return rows_.edited(row, column) ? rows_.value(row, column).toString().toUtf8() : QByteArray();
    // Text is passed on as its stored UTF-8 bytes without building a QString.
    case TRowBuffer::Kind::Text: return rows_.bytes(row, column);
    default: return rows_.value(row, column).toString().toUtf8();
    }
}

int TQuery::fetchMore(int count) {
    int got = 0;
    // Stops when the cursor runs out, so the result may be below count, and 0 once every row is
    // in.
    while (got < count && fetchRow())
        ++got;
    return got;
}

void TQuery::rewind() {
    // A forward-only query past row 1 raises here; a walked query past row 1 re-executes first.
    checkBackward(1);
    ensureFrom(1);
    // The first row is fetched only if none is held; an empty result leaves current_ -1 and Eof
    // set.
    if (fetchedCount() == 0)
        fetchRow();
    current_ = fetchedCount() > 0 ? 0 : -1;
    bof_ = true;
    eof_ = current_ < 0;
}

bool TQuery::IsEmpty() const { return !active_ || current_ < 0; }

void TQuery::First() {
    if (active_)
        rewind();
}

void TQuery::Next() {
    // Without a row Next only sets Eof.
    if (!active_ || current_ < 0) {
        eof_ = true;
        return;
    }
    if (uniDirectional_) {
        // Forward-only replaces the held row; at the end Eof is set and the last row stays
        // current.
        if (fetchInPlace()) {
            bof_ = false;
            eof_ = false;
        } else {
            eof_ = true;
        }
        return;
    }
    // A row already fetched is reused before the cursor is asked for another.
    if (rows_.holds(current_ + 1) || fetchRow()) {
        ++current_;
        bof_ = false;
        eof_ = false;
    } else {
        eof_ = true;
    }
}

void TQuery::Prior() {
    if (!active_ || current_ < 0) {
        bof_ = true;
        return;
    }
    if (!uniDirectional_ && current_ == 0 && passed_ > 0) {
        // The row before was passed by a forward pass: read anew to it.
        setRecNo(RecNo() - 1);
        return;
    }
    // In forward-only mode on the held row with passed_ above 0, checkBackward raises; otherwise
    // the previous held row becomes current.
    if (current_ > 0 || passed_ > 0) {
        checkBackward(RecNo() - 1);
        --current_;
        eof_ = false;
        bof_ = false;
    } else {
        // On the first row Prior only sets Bof.
        bof_ = true;
    }
}

void TQuery::Last() {
    if (!active_)
        return;
    if (uniDirectional_) {
        // Forward-only steps through every row in place, keeping the last; the fetchRow loop after
        // it then finds the cursor released.
        while (fetchInPlace()) {
        }
    }
    while (fetchRow()) {
    }
    // current_ points at the last held row; with none it is -1 and both Bof and Eof hold.
    current_ = fetchedCount() - 1;
    eof_ = true;
    bof_ = current_ < 0;
}

int TQuery::RecordCount() {
    if (!active_)
        return 0;
    // A forward-only query counts by moving to its last row.
    if (uniDirectional_)
        Last();
    while (fetchRow()) {
    }
    // passed_ adds the rows left behind: a forward-only result of 25 rows ends with passed_ 24 and
    // one held row, giving 25.
    return passed_ + fetchedCount();
}

void TQuery::setRecNo(int recNo) {
    if (!active_)
        return;
    if (uniDirectional_) {
        // Forward-only moves forward only; a target past the end stops on the last row.
        checkBackward(recNo);
        while (RecNo() < recNo && fetchInPlace()) {
        }
        return;
    }
    ensureFrom(recNo);
    if (passed_ > 0) {
        // After a forward pass the one row kept is the last.
        current_ = 0;
        bof_ = eof_ = false;
        return;
    }
    // Fetches only as far as the target, so reaching a far row reads every row before it.
    while (recNo > fetchedCount() && fetchRow()) {
    }
    const int n = fetchedCount();
    // An empty result leaves the position as it was.
    if (n == 0)
        return;
    // Example: with 5 rows, setRecNo(9) lands on row 5 and setRecNo(0) on row 1.
    current_ = std::clamp(recNo, 1, n) - 1;
    bof_ = eof_ = false;
}

TField* TQuery::FindField(const QString& name) const {
    // Names match case-insensitively; the first match wins.
    for (const auto& f : fields_)
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

TField& TQuery::FieldByName(const QString& name) const {
    if (TField* f = FindField(name))
        return *f;
    // The error names the query by its objectName, or "query" when it has none.
    const QString owner = objectName().isEmpty() ? QStringLiteral("query") : objectName();
    throw EDatabaseError(QStringLiteral("%1: Field '%2' not found").arg(owner, name));
}

QVariant TQuery::typedValue(int row, int column) const {
    // fields_.at raises std::out_of_range for a column beyond the fields.
    return TypedVariant(cell(row, column), fields_.at(static_cast<size_t>(column))->DataType());
}

void TQuery::setCell(int row, int column, const QVariant& v) {
    // Only the buffer changes; nothing is sent to the database.
    rows_.set(row, column, v);
    emit cellChanged(row, column);
}

} // namespace vorna
