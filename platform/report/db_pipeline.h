#pragma once

#include "platform/core/platform_export.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <memory>

namespace vorna {

class TField;
class TForwardPass;
class TQuery;

// The report's view of its data: a cursor over the rows of a query. The
// report walks it from the first row to the end, one detail band a row.
class VORNA_PLATFORM_API TppDBPipeline {
public:
    explicit TppDBPipeline(TQuery* dataSet = nullptr, QString userName = QString());
    ~TppDBPipeline();
    TppDBPipeline(const TppDBPipeline&) = delete;
    TppDBPipeline& operator=(const TppDBPipeline&) = delete;

    TQuery* DataSet() const { return dataSet_; }
    void setDataSet(TQuery* dataSet)
    {
        dataSet_ = dataSet;
        columns_.clear();
    }
    const QString& UserName() const { return userName_; }

    // Opens the query when it is closed, and goes to its first row.
    void First();
    void Next();
    bool Eof() const;
    // The field on the current row; throws vorna::Exception naming the
    // pipeline and the field when the query has no such column.
    TField& FieldByName(const QString& name) const;

    // A walk over every row once, from the first, as a report makes its
    // pages: then Next() up to Eof() until EndWalk(). The rows are read in
    // one forward pass (TForwardPass), so a walk of any length holds one
    // row.
    void StartWalk();
    void EndWalk();

private:
    TQuery& dataSet() const;
    TQuery& current() const;

    TQuery* dataSet_;
    std::unique_ptr<TForwardPass> walk_;
    QString userName_;
    // Where each name asked for was found: a report asks for the same
    // fields on every row, and a search by name compares every column.
    // Forgotten whenever the rows may come from a query opened anew.
    mutable QHash<QString, int> columns_;
};

} // namespace vorna
