/*
 * Turns report items into drawing commands for one band placement. Text items resolve their string
 * (a fixed caption, a field of the current pipeline row, a page number or the print time) and emit
 * it through one shared text path. Lines, boxes and images emit their own commands. Every position
 * is the item's band-relative millimetres offset by the placement's origin, and ParentHeight items
 * take the band's height on this page instead of their own. Memos expose their wrapped lines so
 * the band can spread them over pages; their own Print shows only what their designed height
 * holds.
 */
#include "platform/report/report_items.h"

#include "platform/core/exception.h"
#include "platform/core/format_settings.h"
#include "platform/db/field_type.h"
#include "platform/db/query.h"
#include "platform/report/db_pipeline.h"
#include "platform/report/format_float.h"

#include <cmath>

namespace vorna {

namespace {

// A field's value as a report prints it: binary data is not text (its
// bytes read as characters are no value to a reader), and reads "(BLOB)"
// as in a workbook.
QString fieldText(const TField& field)
{
    return field.DataType() == TFieldType::ftBlob ? QStringLiteral("(BLOB)") : field.AsString();
}

Qt::Alignment qtAlignment(TppTextAlignment a)
{
    switch (a) {
    case TppTextAlignment::taLeftJustified: return Qt::AlignLeft;
    case TppTextAlignment::taRightJustified: return Qt::AlignRight;
    case TppTextAlignment::taCentered: return Qt::AlignHCenter;
    }
    // Reached only for a value outside the enumerators, which falls back to left alignment.
    return Qt::AlignLeft;
}

TppDBPipeline& pipelineOf(TppDBPipeline* own, const TppPrintContext& context, const QString& field)
{
    // An item's own pipeline takes precedence over the report's. With neither, the field cannot be
    // read and an Exception naming the field propagates out of the caller.
    if (own)
        return *own;
    if (context.pipeline)
        return *context.pipeline;
    throw Exception(QStringLiteral("Field '%1' has no data pipeline").arg(field));
}

} // namespace

TppComponent::~TppComponent() = default;

QRectF TppComponent::paperRect(const TppBandPlacement& at) const
{
    // A ParentHeight item spans from its Top to the bottom of the band on this page, clamped at
    // zero: in a 40 mm band part, a rule at Top 5 is 35 mm tall.
    const double height = ParentHeight ? std::max(0.0, at.height - Top) : Height;
    return {at.origin.x() + Left, at.origin.y() + Top, Width, height};
}

void TppCustomText::printText(const QString& text, const TppBandPlacement& at,
                              std::vector<TppDrawCommand>& out) const
{
    // Empty text emits no command, so null fields and empty captions leave nothing on the page.
    if (text.isEmpty())
        return;
    out.push_back(TppDrawText{paperRect(at), Font, FontColor, qtAlignment(Alignment), text});
}

void TppLabel::Print(const TppPrintContext&, const TppBandPlacement& at,
                     std::vector<TppDrawCommand>& out) const
{
    printText(Caption, at, out);
}

QString TppDBText::Text(const TppPrintContext& context) const
{
    const TField& field = pipelineOf(DataPipeline, context, DataField).FieldByName(DataField);
    // Null values print as nothing, before any format is applied.
    if (field.IsNull())
        return QString();
    if (!DisplayFormat.isEmpty()) {
        if (IsNumericType(field.DataType())) {
            // The parsed mask is reused across rows and rebuilt only when DisplayFormat differs
            // from the cached mask, so a format changed between rows takes effect on the next row.
            if (numberFormat_.Mask() != DisplayFormat)
                numberFormat_ = TFloatFormat(DisplayFormat);
            return numberFormat_.Format(field.AsFloat());
        }
        if (IsDateTimeType(field.DataType()))
            return FormatDateTime(DisplayFormat, field.AsDateTime());
    }
    // A display format on a field that is neither numeric nor date/time is ignored, and the plain
    // field text is used.
    return fieldText(field);
}

void TppDBText::Print(const TppPrintContext& context, const TppBandPlacement& at,
                      std::vector<TppDrawCommand>& out) const
{
    // A data field shows one line: line breaks in the value read as spaces.
    QString text = Text(context);
    // "\r\n" is replaced first so a Windows line break becomes one space, not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    printText(text, at, out);
}

QStringList TppDBMemo::Lines(const TppPrintContext& context) const
{
    const TField& field = pipelineOf(DataPipeline, context, DataField).FieldByName(DataField);
    // A null or empty value gives no lines at all, so a stretching memo on an empty field adds no
    // height to its band.
    if (field.IsNull() || fieldText(field).isEmpty())
        return {};
    return WrapText(Font, fieldText(field), Width);
}

void TppDBMemo::PrintLines(const QStringList& lines, int first, int count, double topMm,
                           const TppBandPlacement& at, std::vector<TppDrawCommand>& out) const
{
    const double lh = LineHeight();
    // The bounds check lets callers ask for more lines than remain; only lines that exist are
    // drawn.
    for (int i = 0; i < count && first + i < lines.size(); ++i) {
        const QRectF rect(at.origin.x() + Left, at.origin.y() + topMm + i * lh, Width, lh);
        // Blank lines from empty paragraphs still take their line slot but emit no command.
        if (!lines.at(first + i).isEmpty())
            out.push_back(TppDrawText{rect, Font, FontColor, qtAlignment(Alignment), lines.at(first + i)});
    }
}

void TppDBMemo::Print(const TppPrintContext& context, const TppBandPlacement& at,
                      std::vector<TppDrawCommand>& out) const
{
    // Unstretched: only what the item's own height holds.
    const QStringList lines = Lines(context);
    // Whole lines in the designed height, with the same tolerance the band uses when fitting
    // lines.
    const int fit = static_cast<int>(std::floor(Height / LineHeight() + 1e-6));
    // At least one line is printed even when the item is shorter than a line.
    PrintLines(lines, 0, std::max(1, fit), Top, at, out);
}

QString TppSystemVariable::Text(const TppPrintContext& context) const
{
    switch (VarType) {
    case TppVarType::vtPageNo:
        return QString::number(context.pageNo);
    case TppVarType::vtPrintDateTime:
        return DisplayFormat.isEmpty() ? DateTimeToStr(context.printDateTime)
                                       : FormatDateTime(DisplayFormat, context.printDateTime);
    }
    return QString();
}

void TppSystemVariable::Print(const TppPrintContext& context, const TppBandPlacement& at,
                              std::vector<TppDrawCommand>& out) const
{
    printText(Text(context), at, out);
}

void TppLine::Print(const TppPrintContext&, const TppBandPlacement& at,
                    std::vector<TppDrawCommand>& out) const
{
    const QRectF r = paperRect(at);
    switch (Position) {
    // Each position draws along one edge of the paper rectangle, so a ParentHeight lpLeft or
    // lpRight rule runs the full height of the band part.
    case TppLinePosition::lpTop: out.push_back(TppDrawLine{r.topLeft(), r.topRight(), Weight, Color}); break;
    case TppLinePosition::lpBottom: out.push_back(TppDrawLine{r.bottomLeft(), r.bottomRight(), Weight, Color}); break;
    case TppLinePosition::lpLeft: out.push_back(TppDrawLine{r.topLeft(), r.bottomLeft(), Weight, Color}); break;
    case TppLinePosition::lpRight: out.push_back(TppDrawLine{r.topRight(), r.bottomRight(), Weight, Color}); break;
    }
}

void TppShape::Print(const TppPrintContext&, const TppBandPlacement& at,
                     std::vector<TppDrawCommand>& out) const
{
    out.push_back(TppDrawBox{paperRect(at), Brush, PenColor, PenWeight});
}

void TppImage::Print(const TppPrintContext&, const TppBandPlacement& at,
                     std::vector<TppDrawCommand>& out) const
{
    // A null picture emits no command.
    if (!Picture.isNull())
        out.push_back(TppDrawImage{paperRect(at), Picture, Stretch, Center, MaintainAspectRatio});
}

QColor ColorFromTColor(int color)
{
    // Red comes from the lowest byte and blue from the third, matching the 0x00BBGGRR layout; the
    // top byte is dropped.
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

} // namespace vorna
