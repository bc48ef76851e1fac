#pragma once

#include <QByteArray>
#include <QRawFont>
#include <set>
#include <vector>

struct hb_face_t;

namespace vorna {

// A TrueType font as a PDF embeds it: its metrics in font units, read
// through HarfBuzz, and the font file cut down to the glyphs a document
// uses by HarfBuzz's subsetter. Glyph numbers stay as they are (unused
// glyphs become empty), so the text addresses glyphs by their number in
// the full font.
class FontSubset {
public:
    // Reads the tables of `font`. Usable() is false when the font is not a
    // TrueType outline font or its licence forbids embedding.
    explicit FontSubset(const QRawFont& font);
    ~FontSubset();
    FontSubset(const FontSubset&) = delete;
    FontSubset& operator=(const FontSubset&) = delete;

    bool Usable() const { return usable_; }
    int UnitsPerEm() const { return unitsPerEm_; }
    // Font box and vertical metrics in font units.
    int XMin() const { return xMin_; }
    int YMin() const { return yMin_; }
    int XMax() const { return xMax_; }
    int YMax() const { return yMax_; }
    int Ascent() const { return ascent_; }
    int Descent() const { return descent_; }
    // Advance width of a glyph in font units.
    int Advance(quint32 glyph) const
    {
        return glyph < advances_.size() ? advances_[glyph] : (advances_.empty() ? 0 : advances_.back());
    }

    // The font file holding the glyphs in `used` (and the parts of
    // composite glyphs among them); glyph 0 is always kept. Empty when the
    // subsetter fails.
    QByteArray Build(const std::set<quint32>& used) const;

private:
    hb_face_t* face_ = nullptr;
    bool usable_ = false;
    int unitsPerEm_ = 1000;
    int xMin_ = 0, yMin_ = 0, xMax_ = 0, yMax_ = 0;
    int ascent_ = 0, descent_ = 0;
    std::vector<int> advances_;  // by glyph
};

} // namespace vorna
