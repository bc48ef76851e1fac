#pragma once

#include <QString>

namespace vorna {

// A number through a float mask, printed with the system's separators
// (FormatSettings):
//   "0"  a digit that is always printed; in the integer part every
//        placeholder from the first "0" on is forced as well, in the
//        fraction every placeholder up to the last "0";
//   "#"  a digit printed only when it is significant;
//   "."  the decimal point (the first one counts; later ones are ignored);
//   ","  anywhere in the integer part: group the integer digits by three;
//   "'…'" or "\"…\"" literal text; any other character is copied as is.
// Up to three sections split by ";": positive, negative, zero. A missing or
// empty section takes the first; the negative section prints the value
// without its sign. The value is rounded half away from zero to the
// fraction's placeholders, after reading it to 15 significant digits (what
// the stored number reads as), so 2.675 prints as 2,68 with "0.00". A value
// that rounds to zero prints without a sign. Scientific masks ("E+") are not
// supported: "E" is copied as a literal. An empty mask gives FloatToStr.
QString FormatFloat(const QString& mask, double value);

} // namespace vorna
