#pragma once

#include "platform/core/platform_export.h"
#include "platform/report/format_float.h"
#include "platform/report/report_page.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>
#include <vector>

namespace vorna {

class TppDBPipeline;

enum class TppTextAlignment { taLeftJustified, taRightJustified, taCentered };

// What an item needs to know while a band prints.
struct TppPrintContext {
    TppDBPipeline* pipeline = nullptr;  // the report's, may be null
    int pageNo = 0;                     // absolute page number being generated
    QDateTime printDateTime;            // taken once when generation starts
};

// Where an item of a band lands: the band's top-left corner on the paper
// (mm) and the height the band takes on this page. A stretching band that
// does not fit on one page prints in parts; on the parts after the first
// only the stretching items print, continuing their lines from the top.
struct TppBandPlacement {
    QPointF origin;
    double height = 0.0;
    bool continuation = false;
};

// A printable item, positioned in millimetres from the band's top-left
// corner (the left margin of the page).
class VORNA_PLATFORM_API TppComponent {
public:
    TppComponent() = default;
    virtual ~TppComponent();
    TppComponent(const TppComponent&) = delete;
    TppComponent& operator=(const TppComponent&) = delete;

    QString Name;
    double Left = 0.0;
    double Top = 0.0;
    double Width = 0.0;
    double Height = 0.0;
    bool Visible = true;
    // Grows with the band it sits in (vertical rules, side boxes).
    bool ParentHeight = false;

    void setBounds(double left, double top, double width, double height)
    {
        Left = left;
        Top = top;
        Width = width;
        Height = height;
    }

    // Stretching items (memos) grow the band to hold all their lines.
    virtual bool Stretches() const { return false; }

    virtual void Print(const TppPrintContext& context, const TppBandPlacement& at,
                       std::vector<TppDrawCommand>& out) const = 0;

protected:
    QRectF paperRect(const TppBandPlacement& at) const;
};

// Text items share a font, a colour and a horizontal alignment.
class VORNA_PLATFORM_API TppCustomText : public TppComponent {
public:
    QFont Font = ReportFont(10);
    QColor FontColor = Qt::black;
    TppTextAlignment Alignment = TppTextAlignment::taLeftJustified;

protected:
    void printText(const QString& text, const TppBandPlacement& at,
                   std::vector<TppDrawCommand>& out) const;
};

class VORNA_PLATFORM_API TppLabel : public TppCustomText {
public:
    QString Caption;
    void Print(const TppPrintContext& context, const TppBandPlacement& at,
               std::vector<TppDrawCommand>& out) const override;
};

// The value of one field of the current row. Numbers with a display format
// go through FormatFloat, dates and times through FormatDateTime; without
// one a field prints as its text. A null value prints nothing.
class VORNA_PLATFORM_API TppDBText : public TppCustomText {
public:
    QString DataField;
    QString DisplayFormat;
    TppDBPipeline* DataPipeline = nullptr;  // null: the report's pipeline

    QString Text(const TppPrintContext& context) const;
    void Print(const TppPrintContext& context, const TppBandPlacement& at,
               std::vector<TppDrawCommand>& out) const override;

private:
    // DisplayFormat read as a number mask, kept from one row to the next and
    // read again when DisplayFormat has changed. Bands print on the report's
    // thread only.
    mutable TFloatFormat numberFormat_;
};

// A long text field wrapped into the item's width. With Stretch on, the
// band grows to show every line (and goes on over the next pages when one
// page cannot hold it); with it off, the lines that fit the item's height.
class VORNA_PLATFORM_API TppDBMemo : public TppCustomText {
public:
    QString DataField;
    bool Stretch = true;
    TppDBPipeline* DataPipeline = nullptr;

    bool Stretches() const override { return Stretch; }
    QStringList Lines(const TppPrintContext& context) const;
    double LineHeight() const { return LineHeightMm(Font); }
    // Prints lines [first, first + count) with the first one at `topMm` from
    // the band's top.
    void PrintLines(const QStringList& lines, int first, int count, double topMm,
                    const TppBandPlacement& at, std::vector<TppDrawCommand>& out) const;
    void Print(const TppPrintContext& context, const TppBandPlacement& at,
               std::vector<TppDrawCommand>& out) const override;
};

enum class TppVarType { vtPageNo, vtPrintDateTime };

class VORNA_PLATFORM_API TppSystemVariable : public TppCustomText {
public:
    TppVarType VarType = TppVarType::vtPageNo;
    QString DisplayFormat;  // FormatDateTime pattern for vtPrintDateTime

    QString Text(const TppPrintContext& context) const;
    void Print(const TppPrintContext& context, const TppBandPlacement& at,
               std::vector<TppDrawCommand>& out) const override;
};

// Which edge of its rectangle a line is drawn along.
enum class TppLinePosition { lpTop, lpBottom, lpLeft, lpRight };

class VORNA_PLATFORM_API TppLine : public TppComponent {
public:
    TppLinePosition Position = TppLinePosition::lpTop;
    double Weight = 0.75;  // points
    QColor Color = Qt::black;

    void Print(const TppPrintContext& context, const TppBandPlacement& at,
               std::vector<TppDrawCommand>& out) const override;
};

// A rectangle with an optional fill and border.
class VORNA_PLATFORM_API TppShape : public TppComponent {
public:
    QColor Brush;              // invalid: not filled
    QColor PenColor = Qt::black;
    double PenWeight = 0.75;   // points; 0: no border

    void Print(const TppPrintContext& context, const TppBandPlacement& at,
               std::vector<TppDrawCommand>& out) const override;
};

class VORNA_PLATFORM_API TppImage : public TppComponent {
public:
    QImage Picture;  // empty: nothing printed
    bool Stretch = false;
    bool Center = false;
    bool MaintainAspectRatio = true;

    void Print(const TppPrintContext& context, const TppBandPlacement& at,
               std::vector<TppDrawCommand>& out) const override;
};

// A colour given as the Windows COLORREF number the layouts were designed
// with (0x00BBGGRR).
VORNA_PLATFORM_API QColor ColorFromTColor(int color);

} // namespace vorna
