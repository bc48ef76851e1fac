#pragma once

#include <QByteArray>
#include <QRawFont>
#include <set>

namespace vorna {

// A TrueType font cut down to the glyphs a document uses, for embedding in
// a PDF. Glyph numbers stay as they are (unused glyphs become empty), so
// the text can address glyphs by their number in the full font.
class TrueTypeSubset {
public:
    // Reads the tables of `font`. Usable() is false when the font is not a
    // TrueType outline font or its licence forbids embedding.
    explicit TrueTypeSubset(const QRawFont& font);

    bool Usable() const { return usable_; }
    int UnitsPerEm() const { return unitsPerEm_; }
    int GlyphCount() const { return glyphCount_; }
    // Font box and vertical metrics in font units.
    int XMin() const { return xMin_; }
    int YMin() const { return yMin_; }
    int XMax() const { return xMax_; }
    int YMax() const { return yMax_; }
    int Ascent() const { return ascent_; }
    int Descent() const { return descent_; }
    // Advance width of a glyph in font units.
    int Advance(quint32 glyph) const;

    // The font file holding the glyphs in `used` (and the parts of
    // composite glyphs among them); glyph 0 is always kept.
    QByteArray Build(const std::set<quint32>& used) const;

private:
    quint32 glyphOffset(quint32 glyph) const;

    bool usable_ = false;
    bool longLoca_ = false;
    int unitsPerEm_ = 1000;
    int glyphCount_ = 0;
    int xMin_ = 0, yMin_ = 0, xMax_ = 0, yMax_ = 0;
    int ascent_ = 0, descent_ = 0;
    int metricCount_ = 0;
    QByteArray head_, hhea_, maxp_, hmtx_, loca_, glyf_, cvt_, fpgm_, prep_;
};

} // namespace vorna
