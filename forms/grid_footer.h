#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <vector>

namespace vorna {

class TCustomDBGrid;

enum class TSummaryKind { skCount, skSum };

// A summary row under a grid: under chosen columns, the count of the rows or
// the sum of a field over every row of the query (not only those the grid
// has fetched so far), written with a display mask such as "Total:,0".
class TGridFooter : public QWidget {
    Q_OBJECT
public:
    explicit TGridFooter(TCustomDBGrid* grid, QWidget* parent = nullptr);

    // `format` is a float mask (FormatFloat); empty writes the plain number.
    void addSummary(const QString& fieldName, TSummaryKind kind, const QString& format);
    void clearSummaries();

    // The summary under the field's column as shown; empty when there is
    // none or the query is closed.
    QString SummaryText(const QString& fieldName) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Summary {
        QString fieldName;
        TSummaryKind kind;
        QString format;
        QString text;
    };
    void recalculate();
    void watch();

    TCustomDBGrid* grid_;
    QPointer<QObject> watched_;
    std::vector<Summary> summaries_;
};

} // namespace vorna
