#pragma once

#include "platform/core/platform_export.h"
#include "platform/report/report_items.h"

#include <memory>
#include <vector>

namespace vorna {

enum class TppBandType { btHeader, btDetail, btFooter, btSummary };

// A band and the items on it. Header and footer print on every page, the
// detail once a row of the pipeline, the summary once after the last row.
class VORNA_PLATFORM_API TppBand {
public:
    explicit TppBand(TppBandType type) : type_(type) {}
    TppBand(const TppBand&) = delete;
    TppBand& operator=(const TppBand&) = delete;

    TppBandType BandType() const { return type_; }
    double Height = 0.0;  // mm; a band with stretching items grows from here
    bool Visible = true;

    // Creates an item owned by the band; items print in the order added,
    // later ones over earlier ones.
    template <class T>
    T& Add(const QString& name = QString())
    {
        auto item = std::make_unique<T>();
        item->Name = name;
        T& ref = *item;
        items_.push_back(std::move(item));
        return ref;
    }
    // Shorthands for the commonest items: a text at `bounds` (left, top,
    // width, height in mm) in a font, aligned.
    TppLabel& AddLabel(const QString& caption, const QRectF& bounds, const QFont& font = ReportFont(10),
                       TppTextAlignment alignment = TppTextAlignment::taLeftJustified);
    TppDBText& AddDBText(const QString& dataField, const QRectF& bounds, const QFont& font = ReportFont(10),
                         TppTextAlignment alignment = TppTextAlignment::taLeftJustified,
                         const QString& displayFormat = QString());

    int ObjectCount() const { return static_cast<int>(items_.size()); }
    TppComponent& Objects(int index) const { return *items_.at(index); }
    TppComponent* FindObject(const QString& name) const;

    // One printing of the band on the current row: the wrapped lines of its
    // stretching items and how many of them are already on paper.
    struct Instance {
        struct Stretch {
            const TppDBMemo* memo;
            QStringList lines;
            int printed = 0;
        };
        double height = 0.0;  // the whole band, if it fitted on one page
        std::vector<Stretch> stretches;
        bool started = false;
        bool Finished() const;
    };
    Instance Prepare(const TppPrintContext& context) const;

    // Prints as much of `instance` as `available` mm allow with its top at
    // `origin`; returns the height used. On a fresh page at least one line
    // of every unfinished stretching item goes on, so no text is ever lost
    // and generation always ends.
    double PrintPart(const TppPrintContext& context, Instance& instance, const QPointF& origin,
                     double available, std::vector<TppDrawCommand>& out) const;

private:
    TppBandType type_;
    std::vector<std::unique_ptr<TppComponent>> items_;
};

} // namespace vorna
