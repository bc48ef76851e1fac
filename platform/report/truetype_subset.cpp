/*
 * Reads the tables a TrueType outline font needs, checks that they are large enough and that the
 * font's OS/2 permissions allow embedding, and exposes the font's metrics in font units. Build
 * then writes a new font file from those tables. Outlines outside the used set are dropped but
 * keep their slot, loca is rewritten in the long format, and a fresh table directory with
 * per-table checksums heads the result. Advance and Build index the stored tables with counts read
 * from head, maxp and hhea, and the constructor records whether those counts fit the tables in
 * Usable(), so callers check it first.
 */
#include "platform/report/truetype_subset.h"

#include <QtEndian>
#include <vector>

namespace vorna {

namespace {

// Reads a big-endian 16-bit value; an offset that runs past the end gives 0 instead of reading
// outside the array, so a truncated table yields zeros.
quint16 u16(const QByteArray& b, qsizetype at)
{
    return at + 2 <= b.size() ? qFromBigEndian<quint16>(b.constData() + at) : 0;
}

qint16 s16(const QByteArray& b, qsizetype at)
{
    return static_cast<qint16>(u16(b, at));
}

quint32 u32(const QByteArray& b, qsizetype at)
{
    return at + 4 <= b.size() ? qFromBigEndian<quint32>(b.constData() + at) : 0;
}

void put16(QByteArray& b, quint16 v)
{
    char c[2];
    qToBigEndian(v, c);
    b.append(c, 2);
}

void put32(QByteArray& b, quint32 v)
{
    char c[4];
    qToBigEndian(v, c);
    b.append(c, 4);
}

quint32 tag(const char* t)
{
    return quint32(quint8(t[0])) << 24 | quint32(quint8(t[1])) << 16 | quint32(quint8(t[2])) << 8 | quint8(t[3]);
}

// Sums the data as big-endian 32-bit words with wrap-around; a trailing partial word is skipped,
// which is why callers pad to a multiple of four first.
quint32 checksum(const QByteArray& padded)
{
    quint32 sum = 0;
    for (qsizetype i = 0; i + 4 <= padded.size(); i += 4)
        sum += u32(padded, i);
    return sum;
}

} // namespace

TrueTypeSubset::TrueTypeSubset(const QRawFont& font)
{
    if (!font.isValid())
        return;
    head_ = font.fontTable("head");
    hhea_ = font.fontTable("hhea");
    maxp_ = font.fontTable("maxp");
    hmtx_ = font.fontTable("hmtx");
    loca_ = font.fontTable("loca");
    glyf_ = font.fontTable("glyf");
    cvt_ = font.fontTable("cvt ");
    fpgm_ = font.fontTable("fpgm");
    prep_ = font.fontTable("prep");
    if (head_.size() < 54 || hhea_.size() < 36 || maxp_.size() < 6 || hmtx_.isEmpty() || loca_.isEmpty()
        || glyf_.isEmpty())
        return;
    // A font whose licence allows no embedding, or only its bitmaps, is not
    // put into a document.
    const QByteArray os2 = font.fontTable("OS/2");
    if (os2.size() >= 10) {
        const quint16 fsType = u16(os2, 8);
        if ((fsType & 0x000F) == 0x0002 || (fsType & 0x0200))
            return;
    }
    unitsPerEm_ = u16(head_, 18);
    xMin_ = s16(head_, 36);
    yMin_ = s16(head_, 38);
    xMax_ = s16(head_, 40);
    yMax_ = s16(head_, 42);
    // The index-to-location format decides whether loca holds 32-bit byte offsets (value 1) or
    // 16-bit offsets stored halved.
    longLoca_ = s16(head_, 50) == 1;
    glyphCount_ = u16(maxp_, 4);
    ascent_ = s16(hhea_, 4);
    descent_ = s16(hhea_, 6);
    metricCount_ = u16(hhea_, 34);
    const qsizetype locaEntries = loca_.size() / (longLoca_ ? 4 : 2);
    // loca needs glyphCount_ + 1 entries because a glyph's length is the next entry minus its own,
    // and each of the metricCount_ long metrics in hmtx takes four bytes (advance, then side
    // bearing).
    usable_ = unitsPerEm_ > 0 && glyphCount_ > 0 && metricCount_ > 0 && locaEntries > glyphCount_
              && hmtx_.size() >= metricCount_ * 4;
}

int TrueTypeSubset::Advance(quint32 glyph) const
{
    // Glyphs past the last long metric share its advance: with metricCount_ 3, glyph 5 reads entry
    // 2 at byte 8.
    const quint32 entry = glyph < quint32(metricCount_) ? glyph : quint32(metricCount_ - 1);
    return u16(hmtx_, qsizetype(entry) * 4);
}

quint32 TrueTypeSubset::glyphOffset(quint32 glyph) const
{
    // Short loca stores each offset divided by two, so an entry of 16 means byte 32 of glyf.
    return longLoca_ ? u32(loca_, qsizetype(glyph) * 4) : quint32(u16(loca_, qsizetype(glyph) * 2)) * 2;
}

QByteArray TrueTypeSubset::Build(const std::set<quint32>& used) const
{
    // The glyphs to keep: the ones used, glyph 0, and every part of the
    // composite glyphs among them.
    std::vector<bool> keep(size_t(glyphCount_), false);
    std::vector<quint32> pending(used.begin(), used.end());
    pending.push_back(0);
    while (!pending.empty()) {
        const quint32 g = pending.back();
        pending.pop_back();
        if (g >= quint32(glyphCount_) || keep[g])
            continue;
        keep[g] = true;
        const quint32 start = glyphOffset(g);
        const quint32 end = glyphOffset(g + 1);
        // Only a composite glyph, marked by a negative contour count in its first two bytes, has
        // parts to follow; empty, too short or out-of-range glyphs are kept without scanning.
        if (end <= start + 10 || end > quint32(glyf_.size()) || s16(glyf_, start) >= 0)
            continue;
        // Components begin after the 10-byte glyph header; each has flags and a glyph index, then
        // 4- or 2-byte arguments and an optional 2-, 4- or 8-byte transform. The loop stops when
        // the more-components flag is clear or the scan reaches the glyph's end.
        qsizetype at = qsizetype(start) + 10;
        for (;;) {
            const quint16 flags = u16(glyf_, at);
            pending.push_back(u16(glyf_, at + 2));
            at += 4 + ((flags & 0x0001) ? 4 : 2);
            if (flags & 0x0008)
                at += 2;
            else if (flags & 0x0040)
                at += 4;
            else if (flags & 0x0080)
                at += 8;
            if (!(flags & 0x0020) || at >= qsizetype(end))
                break;
        }
    }

    QByteArray glyf;
    QByteArray loca;
    // Every glyph gets a loca entry, so glyph numbers are unchanged; a dropped glyph's entry
    // equals the next one's, which gives it zero length.
    for (int g = 0; g < glyphCount_; ++g) {
        put32(loca, quint32(glyf.size()));
        if (!keep[size_t(g)])
            continue;
        const quint32 start = glyphOffset(quint32(g));
        const quint32 end = glyphOffset(quint32(g) + 1);
        if (end > start && end <= quint32(glyf_.size())) {
            glyf.append(glyf_.constData() + start, end - start);
            // Each kept glyph is padded to four bytes so the following offsets stay aligned.
            while (glyf.size() % 4)
                glyf.append('\0');
        }
    }
    put32(loca, quint32(glyf.size()));

    QByteArray head = head_;
    qToBigEndian<quint32>(0, head.data() + 8);    // checksum adjustment: not kept
    qToBigEndian<qint16>(1, head.data() + 50);    // long glyph offsets

    struct Table {
        const char* name;
        QByteArray data;
    };
    std::vector<Table> tables;
    for (Table t : {Table{"cvt ", cvt_}, Table{"fpgm", fpgm_}, Table{"glyf", glyf}, Table{"head", head},
                    Table{"hhea", hhea_}, Table{"hmtx", hmtx_}, Table{"loca", loca}, Table{"maxp", maxp_},
                    Table{"prep", prep_}}) {
        if (!t.data.isEmpty())
            tables.push_back(std::move(t));
    }
    // The directory header's search fields derive from the largest power of two not above the
    // table count: with 9 tables that is power 8 and log2 3, giving a search range of 128 and a
    // range shift of 16.
    const quint16 count = quint16(tables.size());
    quint16 power = 1, log2 = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log2;
    }
    QByteArray out;
    put32(out, 0x00010000);
    put16(out, count);
    put16(out, quint16(power * 16));
    put16(out, log2);
    put16(out, quint16(count * 16 - power * 16));
    // Table data starts after the 12-byte header and 16 bytes per directory entry: at byte 156 for
    // 9 tables.
    quint32 offset = 12 + 16 * quint32(count);
    QByteArray body;
    for (Table& t : tables) {
        // The recorded length excludes the padding, while the checksum and the next offset use the
        // padded size.
        const quint32 length = quint32(t.data.size());
        while (t.data.size() % 4)
            t.data.append('\0');
        put32(out, tag(t.name));
        put32(out, checksum(t.data));
        put32(out, offset);
        put32(out, length);
        body.append(t.data);
        offset += quint32(t.data.size());
    }
    out.append(body);
    return out;
}

} // namespace vorna
