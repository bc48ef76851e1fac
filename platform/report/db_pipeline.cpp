/*
 * Moves a report's cursor over the rows of a query. First, Next, Eof and FieldByName read the
 * query itself or, between StartWalk and EndWalk, the forward pass built over it. Column positions
 * found by name are cached and cleared whenever the rows may come from a query opened anew.
 */
#include "platform/report/db_pipeline.h"

#include "platform/core/exception.h"
#include "platform/db/query.h"

namespace vorna {

TppDBPipeline::TppDBPipeline(TQuery* dataSet, QString userName)
    : dataSet_(dataSet), userName_(std::move(userName))
{
}

TppDBPipeline::~TppDBPipeline() = default;

TQuery& TppDBPipeline::current() const
{
    // During a walk every read goes through the pass's rows; otherwise it goes straight to the
    // query.
    return walk_ ? walk_->Rows() : dataSet();
}

void TppDBPipeline::StartWalk()
{
    walk_.reset();
    columns_.clear();
    TQuery& q = dataSet();
    if (!q.Active())
        q.Open();
    walk_ = std::make_unique<TForwardPass>(q);
}

void TppDBPipeline::EndWalk()
{
    walk_.reset();
    columns_.clear();
}

TQuery& TppDBPipeline::dataSet() const
{
    // A pipeline built without a query throws on first use, naming itself by its user name.
    if (!dataSet_)
        throw Exception(QStringLiteral("%1: no data set").arg(userName_));
    return *dataSet_;
}

void TppDBPipeline::First()
{
    TQuery& q = dataSet();
    columns_.clear();
    if (!q.Active())
        q.Open();
    q.First();
}

void TppDBPipeline::Next()
{
    current().Next();
}

bool TppDBPipeline::Eof() const
{
    return current().Eof();
}

TField& TppDBPipeline::FieldByName(const QString& name) const
{
    TQuery& q = current();
    // A column found before is taken again while it still has that name: a
    // query opened anew may have other columns in other places.
    const auto known = columns_.constFind(name);
    // The cached index is checked against FieldCount first, since a query opened anew may have
    // fewer columns.
    if (known != columns_.constEnd() && known.value() < q.FieldCount()) {
        TField& field = q.Fields(known.value());
        if (field.FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return field;
    }
    TField* field = q.FindField(name);
    if (!field)
        throw Exception(QStringLiteral("%1: field '%2' not found").arg(userName_, name));
    // FindField returns a field, not a place, so its position is found by comparing addresses
    // before caching it.
    for (int i = 0; i < q.FieldCount(); ++i) {
        if (&q.Fields(i) == field) {
            columns_.insert(name, i);
            break;
        }
    }
    return *field;
}

} // namespace vorna
