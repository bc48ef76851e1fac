#include "platform/report/font_subset.h"

#include <QtEndian>
#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>
#include <memory>

namespace vorna {

namespace {

quint16 u16(const QByteArray& b, qsizetype at)
{
    return at + 2 <= b.size() ? qFromBigEndian<quint16>(b.constData() + at) : 0;
}

qint16 s16(const QByteArray& b, qsizetype at)
{
    return static_cast<qint16>(u16(b, at));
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

// The font file of `font` put together again from the tables a TrueType
// font is drawn with (Qt hands out tables, not the file). HarfBuzz's
// subsetter walks a file's table directory, which a face built from a
// table callback does not have.
QByteArray fontFile(const QRawFont& font)
{
    static const char* const tags[] = {"OS/2", "cmap", "cvt ", "fpgm", "gasp", "glyf", "head",
                                       "hhea", "hmtx", "loca", "maxp", "name", "post", "prep"};  // sorted
    std::vector<std::pair<const char*, QByteArray>> tables;
    for (const char* tag : tags) {
        QByteArray data = font.fontTable(tag);
        if (!data.isEmpty())
            tables.emplace_back(tag, std::move(data));
    }
    const auto count = quint16(tables.size());
    quint16 power = 1, log = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log;
    }
    QByteArray file;
    put32(file, 0x00010000);
    put16(file, count);
    put16(file, quint16(power * 16));
    put16(file, log);
    put16(file, quint16(count * 16 - power * 16));
    quint32 offset = 12 + 16 * quint32(count);
    QByteArray body;
    for (auto& [tag, data] : tables) {
        const quint32 length = quint32(data.size());
        data.append(QByteArray((4 - data.size() % 4) % 4, '\0'));
        quint32 sum = 0;
        for (qsizetype i = 0; i < data.size(); i += 4)
            sum += qFromBigEndian<quint32>(data.constData() + i);
        file.append(tag, 4);
        put32(file, sum);
        put32(file, offset);
        put32(file, length);
        offset += quint32(data.size());
        body += data;
    }
    return file + body;
}

struct FaceDeleter {
    void operator()(hb_face_t* f) const { hb_face_destroy(f); }
};
struct FontDeleter {
    void operator()(hb_font_t* f) const { hb_font_destroy(f); }
};
struct BlobDeleter {
    void operator()(hb_blob_t* b) const { hb_blob_destroy(b); }
};
struct InputDeleter {
    void operator()(hb_subset_input_t* i) const { hb_subset_input_destroy(i); }
};

QByteArray tableOf(hb_face_t* face, hb_tag_t tag)
{
    const std::unique_ptr<hb_blob_t, BlobDeleter> blob(hb_face_reference_table(face, tag));
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob.get(), &length);
    return QByteArray(data, qsizetype(length));
}

} // namespace

FontSubset::FontSubset(const QRawFont& font)
{
    if (!font.isValid())
        return;
    auto* file = new QByteArray(fontFile(font));
    hb_blob_t* blob = hb_blob_create(file->constData(), static_cast<unsigned>(file->size()), HB_MEMORY_MODE_READONLY,
                                     file, [](void* owned) { delete static_cast<QByteArray*>(owned); });
    std::unique_ptr<hb_face_t, FaceDeleter> face(hb_face_create(blob, 0));
    hb_blob_destroy(blob);
    const QByteArray head = tableOf(face.get(), HB_TAG('h', 'e', 'a', 'd'));
    const QByteArray hhea = tableOf(face.get(), HB_TAG('h', 'h', 'e', 'a'));
    if (head.size() < 54 || hhea.size() < 36 || !hb_face_get_glyph_count(face.get()))
        return;
    // Only TrueType outlines go into a CIDFontType2.
    if (tableOf(face.get(), HB_TAG('g', 'l', 'y', 'f')).isEmpty()
        || tableOf(face.get(), HB_TAG('l', 'o', 'c', 'a')).isEmpty())
        return;
    // A font whose licence allows no embedding, or only its bitmaps, is not
    // put into a document.
    const QByteArray os2 = tableOf(face.get(), HB_TAG('O', 'S', '/', '2'));
    if (os2.size() >= 10) {
        const quint16 fsType = u16(os2, 8);
        if ((fsType & 0x000F) == 0x0002 || (fsType & 0x0200))
            return;
    }
    unitsPerEm_ = int(hb_face_get_upem(face.get()));
    xMin_ = s16(head, 36);
    yMin_ = s16(head, 38);
    xMax_ = s16(head, 40);
    yMax_ = s16(head, 42);
    ascent_ = s16(hhea, 4);
    descent_ = s16(hhea, 6);

    // Advances in font units, all at once: the page content asks for one
    // per glyph drawn.
    const std::unique_ptr<hb_font_t, FontDeleter> metrics(hb_font_create(face.get()));
    hb_font_set_scale(metrics.get(), unitsPerEm_, unitsPerEm_);
    const unsigned count = hb_face_get_glyph_count(face.get());
    std::vector<hb_codepoint_t> glyphs(count);
    for (unsigned g = 0; g < count; ++g)
        glyphs[g] = g;
    std::vector<hb_position_t> advances(count);
    hb_font_get_glyph_h_advances(metrics.get(), count, glyphs.data(), sizeof(hb_codepoint_t), advances.data(),
                                 sizeof(hb_position_t));
    advances_.assign(advances.begin(), advances.end());
    usable_ = unitsPerEm_ > 0;
    face_ = face.release();
}

FontSubset::~FontSubset()
{
    if (face_)
        hb_face_destroy(face_);
}

QByteArray FontSubset::Build(const std::set<quint32>& used) const
{
    if (!face_)
        return {};
    auto bytes = [](hb_face_t* face) {
        const std::unique_ptr<hb_blob_t, BlobDeleter> blob(hb_face_reference_blob(face));
        unsigned length = 0;
        const char* data = hb_blob_get_data(blob.get(), &length);
        return QByteArray(data, qsizetype(length));
    };
    // Should the subsetter fail, the whole font goes in: larger, but the
    // document is never left without the glyphs it draws.
    const std::unique_ptr<hb_subset_input_t, InputDeleter> input(hb_subset_input_create_or_fail());
    if (!input)
        return bytes(face_);
    hb_set_t* glyphs = hb_subset_input_glyph_set(input.get());
    hb_set_add(glyphs, 0);
    for (quint32 g : used)
        hb_set_add(glyphs, g);
    // The text addresses glyphs by number (Identity CID to glyph map), so
    // numbers are kept; the subset holds no characters of its own.
    hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_RETAIN_GIDS);
    hb_set_clear(hb_subset_input_unicode_set(input.get()));
    // Shaping tables are of no use to a PDF reader, which draws glyphs
    // already shaped.
    hb_set_t* drop = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (hb_tag_t t : {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
                       HB_TAG('k', 'e', 'r', 'n'), HB_TAG('m', 'o', 'r', 'x'), HB_TAG('k', 'e', 'r', 'x'),
                       HB_TAG('B', 'A', 'S', 'E'), HB_TAG('J', 'S', 'T', 'F'), HB_TAG('D', 'S', 'I', 'G')})
        hb_set_add(drop, t);
    const std::unique_ptr<hb_face_t, FaceDeleter> subset(hb_subset_or_fail(face_, input.get()));
    return bytes(subset ? subset.get() : face_);
}

} // namespace vorna
