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
    return walk_ ? walk_->Rows() : dataSet();
}

void TppDBPipeline::StartWalk()
{
    walk_.reset();
    TQuery& q = dataSet();
    if (!q.Active())
        q.Open();
    walk_ = std::make_unique<TForwardPass>(q);
}

void TppDBPipeline::EndWalk()
{
    walk_.reset();
}

TQuery& TppDBPipeline::dataSet() const
{
    if (!dataSet_)
        throw Exception(QStringLiteral("%1: no data set").arg(userName_));
    return *dataSet_;
}

void TppDBPipeline::First()
{
    TQuery& q = dataSet();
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
    TField* field = current().FindField(name);
    if (!field)
        throw Exception(QStringLiteral("%1: field '%2' not found").arg(userName_, name));
    return *field;
}

} // namespace vorna
