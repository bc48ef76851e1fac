#pragma once

#include "platform/core/platform_export.h"

#include <QString>
#include <array>

namespace vorna {

// Formats a number with a display mask: "0" a forced digit, "#" an optional
// one, "," anywhere before the decimal point turns on thousands grouping,
// the first "." marks the decimal point, text in quotes and any other
// character is copied. Up to three sections split by ";" serve positive,
// negative and zero values; the negative section gets the absolute value
// (it writes its own sign), a missing or empty section falls back to the
// first. A value that rounds to zero under the mask counts as zero, so it
// never prints as "-0". The output uses the system's decimal and thousands
// separators (FormatSettings()). Rounding is half away from zero on the
// number's 15 significant decimal digits, so 2.675 rounds to 2.68.
// An empty mask gives FloatToStr(value).
VORNA_PLATFORM_API QString FormatFloat(const QString& mask, double value);

// A display mask read once, for a caller that formats many numbers with the
// same mask (a report column): Format(value) gives exactly what
// FormatFloat(mask, value) gives, without reading the mask again. The
// separators are taken from FormatSettings() on every call, so a format kept
// across a change of the system's separators prints with the new ones.
// Formatting does not change the object: one format may serve any number of
// threads at once.
class VORNA_PLATFORM_API TFloatFormat {
public:
    TFloatFormat() = default;  // the empty mask
    explicit TFloatFormat(const QString& mask);

    const QString& Mask() const { return mask_; }
    QString Format(double value) const;

private:
    // One ";"-separated part of the mask: [begin, end) in the mask's text.
    struct Section {
        int begin = 0;
        int end = 0;
        bool grouping = false;
        bool hasPoint = false;
        bool printsInteger = false;  // has a digit before the point, or the point
        int decimals = 0;            // digit placeholders after the point
        int forcedDecimals = 0;      // up to and including the last "0" after the point
        int minIntDigits = 0;        // from the first "0" before the point to the point
        int literalChars = 0;        // characters copied as they are
    };

    // A number's digits rounded for one section; defined with the code.
    struct Digits;

    static Section readSection(const QChar* mask, int begin, int end);
    static void roundTo(double value, int decimals, Digits& out);
    bool present(int section) const;
    QString render(const Section& s, const Digits& d, bool minus) const;

    QString mask_;
    std::array<Section, 3> sections_{};
    int sectionCount_ = 0;  // the parts the mask has, at most the three used
};

} // namespace vorna
