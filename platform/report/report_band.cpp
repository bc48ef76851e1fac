/*
 * Lays out one band of a report and prints it in parts. Items added through AddLabel and AddDBText
 * get their bounds, font and alignment from one shared helper. Printing runs in two steps: Prepare
 * wraps the text of each visible stretching memo and works out the band's full height. PrintPart
 * is then called with the same Instance once per page; it prints the fixed items only on the first
 * part and carries each memo on from its printed count. Finished reports when every stretching
 * memo has all its lines on paper.
 */
#include "platform/report/report_band.h"

#include <algorithm>
#include <cmath>

namespace vorna {

namespace {
// Absorbs floating-point error in the division, so a space of exactly three line heights that
// computes as 2.9999999 lines still counts as 3.
constexpr double kEpsilon = 1e-6;

int linesThatFit(double space, double lineHeight)
{
    // Zero or negative space fits no line; otherwise 12 mm with a 4.2 mm line gives floor(2.857) =
    // 2 lines.
    return space <= 0 ? 0 : static_cast<int>(std::floor(space / lineHeight + kEpsilon));
}
} // namespace

namespace {
// Copies the bounds, font and alignment onto a freshly added text item and returns the same
// reference, so the shorthands keep working on the item the band owns.
template <class T>
T& placed(T& item, const QRectF& bounds, const QFont& font, TppTextAlignment alignment)
{
    item.setBounds(bounds.left(), bounds.top(), bounds.width(), bounds.height());
    item.Font = font;
    item.Alignment = alignment;
    return item;
}
} // namespace

TppLabel& TppBand::AddLabel(const QString& caption, const QRectF& bounds, const QFont& font,
                            TppTextAlignment alignment)
{
    auto& label = placed(Add<TppLabel>(), bounds, font, alignment);
    label.Caption = caption;
    return label;
}

TppDBText& TppBand::AddDBText(const QString& dataField, const QRectF& bounds, const QFont& font,
                              TppTextAlignment alignment, const QString& displayFormat)
{
    auto& text = placed(Add<TppDBText>(), bounds, font, alignment);
    text.DataField = dataField;
    text.DisplayFormat = displayFormat;
    return text;
}

TppComponent* TppBand::FindObject(const QString& name) const
{
    // Linear search in insertion order; with duplicate names the earliest added item is returned.
    for (const auto& item : items_) {
        if (item->Name == name)
            return item.get();
    }
    return nullptr;
}

bool TppBand::Instance::Finished() const
{
    // An instance never passed to PrintPart is not finished. Once started, an instance with no
    // stretches is finished at once, because all_of over an empty range is true.
    if (!started)
        return false;
    return std::all_of(stretches.begin(), stretches.end(),
                       [](const Stretch& s) { return s.printed >= s.lines.size(); });
}

TppBand::Instance TppBand::Prepare(const TppPrintContext& context) const
{
    Instance instance;
    double growth = 0.0;
    for (const auto& item : items_) {
        // Only visible stretching items are collected. The cast below assumes any stretching item
        // is a TppDBMemo, the only class here whose Stretches can return true.
        if (!item->Visible || !item->Stretches())
            continue;
        const auto* memo = static_cast<const TppDBMemo*>(item.get());
        Instance::Stretch s{memo, memo->Lines(context), 0};
        // Growth is how far the tallest memo's lines overrun its designed height: 10 lines of 4 mm
        // in a 12 mm memo add 28 mm. Memos that fit give a negative value, so growth stays at zero
        // or above.
        growth = std::max(growth, s.lines.size() * memo->LineHeight() - memo->Height);
        instance.stretches.push_back(std::move(s));
    }
    instance.height = Height + growth;
    return instance;
}

double TppBand::PrintPart(const TppPrintContext& context, Instance& instance, const QPointF& origin,
                          double available, std::vector<TppDrawCommand>& out) const
{
    // The first call prints the fixed items and lays memos from their designed Top; later calls
    // are continuation parts that start at the band's top.
    const bool first = !instance.started;
    instance.started = true;

    // The height this part needs if everything left fits.
    double needed = first ? instance.height : 0.0;
    // On continuation parts only the remaining memo lines need room: 5 lines left at 4 mm need 20
    // mm.
    if (!first) {
        for (const auto& s : instance.stretches)
            needed = std::max(needed, (s.lines.size() - s.printed) * s.memo->LineHeight());
    }
    // The band's height on this page is capped by the space left; negative available space counts
    // as zero.
    const double height = std::min(needed, std::max(0.0, available));

    TppBandPlacement at{origin, height, !first};
    if (first) {
        for (const auto& item : items_) {
            if (item->Visible && !item->Stretches())
                item->Print(context, at, out);
        }
    }
    double used = height;
    for (auto& s : instance.stretches) {
        const double top = first ? s.memo->Top : 0.0;
        const double lh = s.memo->LineHeight();
        const int left = static_cast<int>(s.lines.size()) - s.printed;
        // Lines that fit between the memo's top and the capped height, but no more than remain:
        // with height 30, top 10 and a 4 mm line, 20/4 gives 5 lines.
        int count = std::min(left, linesThatFit(height - top, lh));
        if (count == 0 && left > 0 && !first)
            count = 1;  // a line taller than a whole page still prints
        s.memo->PrintLines(s.lines, s.printed, count, top, at, out);
        s.printed += count;
        // The returned height can exceed the capped height when a forced line overruns it, so the
        // caller learns what was actually drawn.
        used = std::max(used, top + count * lh);
    }
    return used;
}

} // namespace vorna
