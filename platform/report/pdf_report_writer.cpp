#include "platform/report/pdf_report_writer.h"

#include "platform/report/font_subset.h"

#include <QGlyphRun>
#include <QHash>
#include <QIODevice>
#include <QImage>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>

namespace vorna {

namespace {

constexpr double kPtPerMm = 72.0 / 25.4;
// Texts are shaped at the resolution a PDF paint device lays them out at,
// so glyph positions come out as they would through QPainter.
constexpr int kShapeDotsPerMeter = 47244;  // 1200 dpi
constexpr double kPtPerShapePx = 72.0 / (kShapeDotsPerMeter * 0.0254);
// A rule is never thinner than one dot of a 1200 dpi device (as painted).
constexpr double kThinnestRulePt = 72.0 / 1200.0;
// Shaped texts kept for reuse while a document is written page by page.
constexpr size_t kKeptTexts = 20000;

const QImage& shapeDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(kShapeDotsPerMeter);
        image.setDotsPerMeterY(kShapeDotsPerMeter);
        return image;
    }();
    return device;
}

double rounded(double v)
{
    return double(std::llround(v * 1000.0)) / 1000.0;
}

// Numbers as PDF operands: at most three decimals, no trailing zeros.
void num(QByteArray& o, double v)
{
    long long n = std::llround(v * 1000.0);
    if (n < 0) {
        o += '-';
        n = -n;
    }
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, n / 1000);
    o.append(buf, r.ptr - buf);
    int frac = static_cast<int>(n % 1000);
    if (frac == 0)
        return;
    char f[4] = {char('0' + frac / 100), char('0' + frac / 10 % 10), char('0' + frac % 10), 0};
    int len = 3;
    while (f[len - 1] == '0')
        --len;
    o += '.';
    o.append(f, len);
}

void num(QByteArray& o, double v, char after)
{
    num(o, v);
    o += after;
}

void hex4(QByteArray& o, quint32 v)
{
    static const char digits[] = "0123456789ABCDEF";
    const char c[4] = {digits[(v >> 12) & 15], digits[(v >> 8) & 15], digits[(v >> 4) & 15], digits[v & 15]};
    o.append(c, 4);
}

// A glyph number as the two bytes of its code in a literal string.
void glyphCode(QByteArray& o, quint32 glyph)
{
    for (const char b : {char(glyph >> 8), char(glyph & 0xFF)}) {
        if (b == '(' || b == ')' || b == '\\')
            o += '\\';
        if (b == '\r')
            o += "\\r";
        else
            o += b;
    }
}

bool isNonCharacter(char32_t c)
{
    return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

} // namespace

QString PdfValidText(const QString& text)
{
    auto valid = [](const QChar* c, const QChar* end) -> qsizetype {
        // Length of the valid character at c, 0 when it is not one.
        const char16_t u = c->unicode();
        if (u < 0x20 || (u >= 0x7F && u < 0xA0))
            return 0;
        if (QChar::isHighSurrogate(u)) {
            if (c + 1 == end || !c[1].isLowSurrogate())
                return 0;
            return isNonCharacter(QChar::surrogateToUcs4(u, c[1].unicode())) ? 0 : 2;
        }
        if (QChar::isLowSurrogate(u) || isNonCharacter(u))
            return 0;
        return 1;
    };
    const QChar* const begin = text.constData();
    const QChar* const end = begin + text.size();
    const QChar* c = begin;
    for (qsizetype n; c != end && (n = valid(c, end)) > 0; c += n) {
    }
    if (c == end)
        return text;
    QString out(begin, c - begin);
    out.reserve(text.size());
    while (c != end) {
        const qsizetype n = valid(c, end);
        if (n > 0) {
            out.append(c, n);
            c += n;
        } else {
            out += c->unicode() == u'\t' ? QChar(u' ') : QChar(QChar::ReplacementCharacter);
            // A non-character beyond the first plane is one character.
            c += c->isHighSurrogate() && c + 1 != end && c[1].isLowSurrogate() ? 2 : 1;
        }
    }
    return out;
}

namespace {

QByteArray utf16Hex(const QString& s)
{
    QByteArray o("<FEFF");
    for (QChar c : PdfValidText(s))
        hex4(o, c.unicode());
    o += '>';
    return o;
}

void color(QByteArray& o, QRgb c, const char* op)
{
    num(o, qRed(c) / 255.0, ' ');
    num(o, qGreen(c) / 255.0, ' ');
    num(o, qBlue(c) / 255.0, ' ');
    o += op;
    o += '\n';
}

QByteArray deflate(const QByteArray& data)
{
    // qCompress puts the length in front of a plain zlib stream.
    QByteArray z = qCompress(data);
    return z.mid(4);
}

struct Run {
    int font = -1;
    double size = 0.0;  // points
    std::vector<quint32> glyphs;
    std::vector<QPointF> at;  // points from the text's top-left; y on the baseline
};

// Glyphs that stand for their characters together, as a reader is told
// with marked content: a cluster of several glyphs or characters, a glyph
// another character already claims in the font's map, a missing glyph.
struct Span {
    quint32 first = 0;  // glyph of the text (in the pools once stored)
    quint32 count = 0;
    QString text;       // empty on the further parts of a split cluster
};

struct Shaped {
    std::vector<Run> runs;
    std::vector<Span> spans;  // in glyph order
    double width = 0.0;       // points
    bool ok = true;           // false: drawn with a font this writer does not embed
};

// A shaped text as kept until the document is written: its glyphs in the
// writer's shared pools (one allocation for all texts, not a few for each).
struct StoredRun {
    int font = -1;
    quint32 first = 0;  // in the glyph and position pools
    quint32 count = 0;
    double size = 0.0;      // points
    double baseline = 0.0;  // points from the text's top
};

struct Stored {
    double width = 0.0;
    quint32 firstRun = 0;  // in the run pool
    quint32 runCount = 0;
    quint32 firstSpan = 0;  // in the span pool
    quint32 spanCount = 0;
    bool ok = true;
};

// The texts shaped in one font as designed, and what shaping plain text in
// it takes: each character's glyph and advance, each pair's kerning.
struct TextCache {
    struct Char {
        int state = 0;  // 0 not yet shaped, 1 plain, 2 needs the shaper
        quint32 glyph = 0;
        double advance = 0.0;  // points
    };
    QFont font;
    std::unordered_map<QString, Stored> texts;
    std::vector<Char> chars = std::vector<Char>(0x0590);
    std::unordered_map<quint32, double> pairs;  // NaN: needs the shaper
    int fastFont = -1;
    double fastSize = 0.0;
    double fastBaseline = 0.0;
};

struct Font {
    explicit Font(const QRawFont& raw) : subset(raw), italic(raw.style() != QFont::StyleNormal) {}
    FontSubset subset;
    QString baseName;
    bool italic = false;
    std::vector<bool> used;         // by glyph
    std::vector<QString> unicode;   // by glyph: the characters it stands for
    int object = 0;  // Type0 font; the CID font, descriptor, font file and map follow
};

struct Picture {
    QImage image;
    int object = 0;  // image; its soft mask follows when it has one
    bool alpha = false;
    bool written = false;
};

class Output {
public:
    explicit Output(QIODevice& device) : device_(device) {}
    QByteArray& buffer() { return buffer_; }
    qint64 position() const { return written_ + buffer_.size(); }
    bool flush(bool always = false)
    {
        if (!always && buffer_.size() < (1 << 16))
            return ok_;
        if (!buffer_.isEmpty() && device_.write(buffer_) != buffer_.size())
            ok_ = false;
        written_ += buffer_.size();
        buffer_.clear();
        return ok_;
    }

private:
    QIODevice& device_;
    QByteArray buffer_;
    qint64 written_ = 0;
    bool ok_ = true;
};

} // namespace

struct PdfReportWriter::State {
    QPageLayout layout;
    QString title;
    QString creator;
    const std::vector<TppPage>* pages = nullptr;
    int first = 1;
    int last = 0;

    std::vector<std::unique_ptr<Font>> fonts;
    size_t textCount = 0;  // shaped texts kept in the caches
    QHash<QString, int> fontIndex;
    std::vector<Picture> pictures;
    QHash<qint64, int> pictureIndex;
    // Shaped texts, per font as designed.
    std::deque<TextCache> shaped;  // stays put as it grows
    size_t lastFont = 0;
    // The shaped text of each text command of the pages, in order.
    std::vector<const Stored*> sequence;
    std::vector<quint32> glyphPool;
    std::vector<float> xPool;  // points from the text's left
    std::vector<StoredRun> runPool;
    std::vector<Span> spanPool;
    size_t nextText = 0;

    int nextObject = 5;  // 1 catalog, 2 page tree, 3 information, 4 resources
    std::vector<qint64> offsets;

    // The document being written.
    std::unique_ptr<Output> doc;
    QByteArray mediaBox;
    QByteArray content;  // of the page being written
    std::vector<int> pageObjects;

    void begin(QIODevice& device);
    bool writePage(const TppPage& page);
    bool finish();
    void forgetShapedTexts();

    int fontFor(const QRawFont& raw, const QFont& requested);
    static constexpr int kNoOutlines = -2;
    const Stored* shape(const QFont& font, const QString& text);
    Stored store(const Shaped& shaped);
    Shaped shapeSlow(const QFont& font, const QString& line);
    bool shapeFast(TextCache& cache, const QString& line, Shaped& result);
    bool mapGlyph(Font& font, quint32 glyph, QStringView text);
    bool gather(const TppPage& page);
    void pageContent(const TppPage& page, QByteArray& o);
    void text(const TppDrawText& t, const Stored& shaped, QByteArray& o, struct PageState& s);
    void writeObject(Output& out, int id, const QByteArray& body);
    void writeStream(Output& out, int id, const QByteArray& dictionary, const QByteArray& data);
    void writeFont(Output& out, Font& font);
    void writePicture(Output& out, Picture& picture);
};

struct PageState {
    double height = 0.0;  // points
    int font = -1;
    double size = 0.0;
    QRgb fill = qRgb(0, 0, 0);
    QRgb stroke = qRgb(0, 0, 0);
    double lineWidth = 1.0;
    bool inText = false;
    // The text line matrix inside BT ... ET: origin and horizontal scale.
    double lineX = 0.0;
    double lineY = 0.0;
    double lineScale = 1.0;
    // Rules drawn and not yet stroked, in points; a rule that goes on
    // from where another ends (the column rules of consecutive rows)
    // lengthens it. They are stroked before anything but text is drawn,
    // so only texts (drawn in their own colour, beside the rules) can come
    // before rules given ahead of them.
    std::vector<std::pair<QPointF, QPointF>> rules;

    void endText(QByteArray& o)
    {
        if (inText) {
            o += "ET\n";
            inText = false;
        }
    }
    void endPath(QByteArray& o)
    {
        if (rules.empty())
            return;
        for (const auto& [from, to] : rules) {
            num(o, from.x(), ' ');
            num(o, from.y(), ' ');
            o += "m ";
            num(o, to.x(), ' ');
            num(o, to.y(), ' ');
            o += "l\n";
        }
        o += "S\n";
        rules.clear();
    }
    void addRule(const QPointF& from, const QPointF& to)
    {
        const QPointF step = to - from;
        for (size_t i = rules.size(), seen = 0; i-- > 0 && seen < 32; ++seen) {
            auto& [start, end] = rules[i];
            const QPointF before = end - start;
            const bool sameDirection = std::abs(before.x() * step.y() - before.y() * step.x()) < 1e-9
                                       && before.x() * step.x() + before.y() * step.y() > 0;
            if (sameDirection && std::abs(end.x() - from.x()) < 1e-6 && std::abs(end.y() - from.y()) < 1e-6) {
                end = to;
                return;
            }
        }
        rules.emplace_back(from, to);
    }
};

int PdfReportWriter::State::fontFor(const QRawFont& raw, const QFont& requested)
{
    // Where no installed font has a character, Qt's glyph run comes from a
    // stand-in with no font file and no names at all.
    if (!raw.isValid() || raw.fontTable("head").isEmpty())
        return kNoOutlines;
    // A style the face does not have would be synthesised by the paint
    // engine (slanted or thickened outlines); that is left to it.
    if (requested.weight() >= QFont::DemiBold && raw.weight() < QFont::DemiBold)
        return -1;
    if (requested.style() != QFont::StyleNormal && raw.style() == QFont::StyleNormal)
        return -1;
    const QString key = raw.familyName() + QLatin1Char('\n') + raw.styleName() + QLatin1Char('\n')
                        + QString::number(raw.weight()) + QLatin1Char('\n') + QString::number(int(raw.style()));
    if (auto it = fontIndex.constFind(key); it != fontIndex.constEnd())
        return *it;
    auto font = std::make_unique<Font>(raw);
    if (!font->subset.Usable()) {
        fontIndex.insert(key, -1);
        return -1;
    }
    QString name = raw.familyName() + QLatin1Char('-') + raw.styleName();
    name.removeIf([](QChar c) { return !(c.isLetterOrNumber() && c.unicode() < 128) && c != u'-'; });
    // Subset tag: six capitals, one set per font of the document.
    QString tagText;
    for (int n = int(fonts.size()), i = 0; i < 6; ++i, n /= 26)
        tagText.prepend(QChar(u'A' + n % 26));
    font->baseName = tagText + QLatin1Char('+') + (name.isEmpty() ? QStringLiteral("Font") : name);
    font->object = nextObject;
    nextObject += 5;
    fonts.push_back(std::move(font));
    const int index = int(fonts.size()) - 1;
    fontIndex.insert(key, index);
    return index;
}

namespace {

// One line of text laid out as QPainter lays it out on a PDF device.
double layoutLine(const QFont& font, const QString& line, std::optional<QTextLayout>& holder)
{
    QFont f = font;
    // As the page painter sets the font: unhinted, kerned.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    QTextLayout& layout = holder.emplace(line, f, const_cast<QImage*>(&shapeDevice()));
    QTextOption option;
    option.setWrapMode(QTextOption::ManualWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine l = layout.createLine();
    l.setLineWidth(1e6);
    l.setPosition(QPointF(0, 0));
    layout.endLayout();
    return l.horizontalAdvance() * kPtPerShapePx;
}

} // namespace

bool PdfReportWriter::State::mapGlyph(Font& font, quint32 glyph, QStringView text)
{
    if (font.used.size() <= glyph)
        font.used.resize(size_t(glyph) + 1, false);
    font.used[glyph] = true;
    // Glyph 0 is the box drawn for any character the font lacks.
    if (glyph == 0 || text.isEmpty())
        return false;
    if (font.unicode.size() <= glyph)
        font.unicode.resize(size_t(glyph) + 1);
    QString& mapped = font.unicode[glyph];
    if (mapped.isEmpty())
        mapped = text.toString();
    return mapped == text;
}

Shaped PdfReportWriter::State::shapeSlow(const QFont& font, const QString& line)
{
    std::optional<QTextLayout> layout;
    Shaped result;
    result.width = layoutLine(font, line, layout);

    // Which characters each glyph stands for. Qt 6.4 does not tell the
    // characters of a glyph run, but it does lay out the glyphs of any
    // stretch of the text: asked character by character, the glyphs that
    // come back for several characters (a ligature, a letter and its
    // marks, a conjunct) make those characters one cluster.
    std::vector<QRawFont> engines;
    auto engineOf = [&](const QRawFont& raw) {
        for (size_t i = 0; i < engines.size(); ++i) {
            if (engines[i] == raw)
                return int(i);
        }
        engines.push_back(raw);
        return int(engines.size()) - 1;
    };
    using GlyphKey = std::tuple<int, quint32, qint64, qint64>;
    auto keyOf = [](int engine, quint32 glyph, const QPointF& p) {
        return GlyphKey(engine, glyph, std::llround(p.x() * 64.0), std::llround(p.y() * 64.0));
    };
    std::map<GlyphKey, int> clusterOf;
    std::vector<QString> clusterText;
    for (qsizetype i = 0; i < line.size();) {
        const qsizetype n = line.at(i).isHighSurrogate() && i + 1 < line.size() && line.at(i + 1).isLowSurrogate() ? 2 : 1;
        std::vector<GlyphKey> keys;
        for (const QGlyphRun& g : layout->glyphRuns(int(i), int(n))) {
            const int engine = engineOf(g.rawFont());
            const QList<quint32> ids = g.glyphIndexes();
            const QList<QPointF> at = g.positions();
            for (qsizetype k = 0; k < ids.size() && k < at.size(); ++k)
                keys.push_back(keyOf(engine, ids[k], at[k]));
        }
        if (!keys.empty()) {
            int cluster = -1;
            for (const GlyphKey& k : keys) {
                if (auto it = clusterOf.find(k); it != clusterOf.end()) {
                    cluster = it->second;
                    break;
                }
            }
            if (cluster < 0) {
                cluster = int(clusterText.size());
                clusterText.emplace_back();
            }
            clusterText[size_t(cluster)] += QStringView(line).mid(i, n);
            for (const GlyphKey& k : keys)
                clusterOf.emplace(k, cluster);
        }
        i += n;
    }

    // Glyphs stand in the order they are drawn, right-to-left runs too;
    // readers put a right-to-left line back in reading order character by
    // character, so the characters of a right-to-left glyph that stands
    // for several (lam with alef) are told in that same drawn order.
    for (QString& text : clusterText) {
        const bool rightToLeft = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
            return c.direction() == QChar::DirR || c.direction() == QChar::DirAL;
        });
        if (rightToLeft && text.size() > 1)
            std::reverse(text.begin(), text.end());  // no surrogates: these are all BMP letters
    }

    // The glyph runs, and the cluster of each glyph in drawing order.
    std::vector<int> glyphCluster;
    std::vector<bool> glyphMissing;
    int primary = -1;  // the font asked for, drawing its box for missing glyphs
    for (const QGlyphRun& g : layout->glyphRuns()) {
        const QList<quint32> ids = g.glyphIndexes();
        const QList<QPointF> at = g.positions();
        if (ids.isEmpty())
            continue;
        const QRawFont raw = g.rawFont();
        Run run;
        run.font = fontFor(raw, font);
        const bool missing = run.font == kNoOutlines;
        if (missing) {
            if (primary < 0) {
                QFont asked = font;
                asked.setHintingPreference(QFont::PreferNoHinting);
                primary = fontFor(QRawFont::fromFont(asked), font);
            }
            run.font = primary;
        }
        if (run.font < 0) {
            result.ok = false;
            result.runs.clear();
            result.spans.clear();
            return result;
        }
        const double pixels = raw.pixelSize() > 0 ? raw.pixelSize() : font.pixelSize();
        run.size = pixels > 0 ? pixels * kPtPerShapePx : font.pointSizeF();
        const int engine = engineOf(raw);
        // Right-to-left runs come in the order of their characters; a PDF
        // has its glyphs in the order they stand on the line, as readers
        // expect when they put right-to-left text back in reading order.
        const qsizetype count = std::min(ids.size(), at.size());
        for (qsizetype i = 0; i < count; ++i) {
            const qsizetype k = g.isRightToLeft() ? count - 1 - i : i;
            run.glyphs.push_back(missing ? 0 : ids[k]);
            run.at.emplace_back(at[k].x() * kPtPerShapePx, at[k].y() * kPtPerShapePx);
            const auto it = clusterOf.find(keyOf(engine, ids[k], at[k]));
            glyphCluster.push_back(it == clusterOf.end() ? -1 : it->second);
            glyphMissing.push_back(missing);
        }
        result.runs.push_back(std::move(run));
    }

    // A glyph standing alone for its cluster goes into the font's map
    // (unless the map has it for other characters); any other stretch of a
    // cluster's glyphs is told its characters in the content, and so is a
    // stretch of missing-glyph boxes as a whole (boxes are as wide as Qt
    // lays them out, not as the box of the font, and a reader would see
    // the gaps between them as spaces).
    std::vector<std::pair<int, quint32>> glyphs;  // font, glyph in drawing order
    for (const Run& run : result.runs) {
        for (quint32 glyph : run.glyphs)
            glyphs.emplace_back(run.font, glyph);
    }
    std::vector<int> stretches(clusterText.size(), 0);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        if (glyphCluster[i] >= 0 && (i == 0 || glyphCluster[i - 1] != glyphCluster[i]))
            ++stretches[size_t(glyphCluster[i])];
    }
    std::vector<bool> told(clusterText.size(), false);
    for (size_t i = 0; i < glyphs.size();) {
        const int cluster = glyphCluster[i];
        size_t end = i + 1;
        while (end < glyphs.size() && cluster >= 0 && glyphCluster[end] == cluster)
            ++end;
        Font& pdfFont = *fonts[size_t(glyphs[i].first)];
        if (glyphMissing[i]) {
            std::set<int> clusters;
            for (end = i; end < glyphs.size() && glyphMissing[end]; ++end) {
                mapGlyph(pdfFont, 0, {});
                if (glyphCluster[end] >= 0 && !told[size_t(glyphCluster[end])])
                    clusters.insert(glyphCluster[end]);
            }
            QString text;
            for (int c : clusters) {  // in the order of the characters
                text += clusterText[size_t(c)];
                told[size_t(c)] = true;
            }
            result.spans.push_back(Span{quint32(i), quint32(end - i), text});
            i = end;
            continue;
        }
        if (cluster < 0) {
            mapGlyph(pdfFont, glyphs[i].second, {});
            i = end;
            continue;
        }
        const QString& text = clusterText[size_t(cluster)];
        bool mapped = false;
        if (end == i + 1 && stretches[size_t(cluster)] == 1)
            mapped = mapGlyph(pdfFont, glyphs[i].second, text);
        if (!mapped) {
            for (size_t k = i; k < end; ++k)
                mapGlyph(*fonts[size_t(glyphs[k].first)], glyphs[k].second, {});
            result.spans.push_back(Span{quint32(i), quint32(end - i), told[size_t(cluster)] ? QString() : text});
        }
        told[size_t(cluster)] = true;
        i = end;
    }
    return result;
}

// Most report texts are plain Latin text in one font, where shaping comes
// down to a glyph and an advance for each character and a kerning amount
// for each pair of them. Those are taken from the shaper itself, once per
// character and once per pair, so a text put together from them lands
// exactly where the shaper would put it, at a fraction of its cost. A
// character or a pair the shaper treats otherwise (another font, no glyph
// or several, a ligature, a mark) sends the text to the shaper.
bool PdfReportWriter::State::shapeFast(TextCache& cache, const QString& line, Shaped& result)
{
    constexpr char16_t kLimit = 0x0590;
    std::optional<QTextLayout> layout;
    auto single = [&](const QString& text, std::vector<quint32>& glyphs, std::vector<QPointF>& at) {
        const double width = layoutLine(cache.font, text, layout);
        const QList<QGlyphRun> runs = layout->glyphRuns();
        if (runs.size() != 1)
            return -1.0;
        const int font = fontFor(runs.front().rawFont(), cache.font);
        if (font < 0 || (cache.fastFont >= 0 && font != cache.fastFont))
            return -1.0;
        if (cache.fastFont < 0) {
            cache.fastFont = font;
            cache.fastSize = runs.front().rawFont().pixelSize() * kPtPerShapePx;
        }
        const QList<quint32> ids = runs.front().glyphIndexes();
        const QList<QPointF> positions = runs.front().positions();
        glyphs.assign(ids.begin(), ids.end());
        at.clear();
        for (const QPointF& p : positions)
            at.emplace_back(p.x() * kPtPerShapePx, p.y() * kPtPerShapePx);
        return width;
    };
    auto glyphOf = [&](char16_t c) -> const TextCache::Char* {
        if (c < 0x20 || c >= kLimit || (c >= 0x0300 && c < 0x0370))
            return nullptr;
        TextCache::Char& info = cache.chars[c];
        if (info.state == 0) {
            std::vector<quint32> glyphs;
            std::vector<QPointF> at;
            const double width = single(QString(QChar(c)), glyphs, at);
            info.state = 2;
            if (width >= 0 && glyphs.size() == 1 && std::abs(at.front().x()) < 1e-9) {
                info.state = 1;
                info.glyph = glyphs.front();
                info.advance = width;
                cache.fastBaseline = at.front().y();
            }
        }
        return info.state == 1 ? &info : nullptr;
    };
    auto kern = [&](char16_t a, char16_t b, double& amount) {
        const quint32 key = quint32(a) << 16 | b;
        auto it = cache.pairs.find(key);
        if (it == cache.pairs.end()) {
            std::vector<quint32> glyphs;
            std::vector<QPointF> at;
            const QChar pair[2] = {QChar(a), QChar(b)};
            const double width = single(QString(pair, 2), glyphs, at);
            double value = std::nan("");
            if (width >= 0 && glyphs.size() == 2 && glyphs[0] == cache.chars[a].glyph
                && glyphs[1] == cache.chars[b].glyph && std::abs(at[0].x()) < 1e-9
                && std::abs(at[0].y() - at[1].y()) < 1e-9)
                value = at[1].x() - cache.chars[a].advance;
            it = cache.pairs.emplace(key, value).first;
        }
        amount = it->second;
        return !std::isnan(amount);
    };

    if (line.isEmpty())
        return false;
    Run run;
    run.glyphs.reserve(size_t(line.size()));
    run.at.reserve(size_t(line.size()));
    double x = 0.0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char16_t c = line.at(i).unicode();
        const TextCache::Char* info = glyphOf(c);
        if (!info)
            return false;
        run.glyphs.push_back(info->glyph);
        run.at.emplace_back(x, cache.fastBaseline);
        x += info->advance;
        if (i + 1 < line.size()) {
            double amount = 0.0;
            if (!glyphOf(line.at(i + 1).unicode()) || !kern(c, line.at(i + 1).unicode(), amount))
                return false;
            x += amount;
        }
    }
    run.font = cache.fastFont;
    run.size = cache.fastSize;
    // A glyph the font's map gives to another character (two characters
    // drawn alike) needs the shaper's way of telling its text.
    Font& pdfFont = *fonts[size_t(run.font)];
    for (size_t i = 0; i < run.glyphs.size(); ++i) {
        const quint32 glyph = run.glyphs[i];
        if (glyph == 0 || (glyph < pdfFont.unicode.size() && !pdfFont.unicode[glyph].isEmpty()
                           && QStringView(pdfFont.unicode[glyph]) != QStringView(line).mid(qsizetype(i), 1)))
            return false;
    }
    for (size_t i = 0; i < run.glyphs.size(); ++i)
        mapGlyph(pdfFont, run.glyphs[i], QStringView(line).mid(qsizetype(i), 1));
    result.width = x;
    result.runs.push_back(std::move(run));
    return true;
}

Stored PdfReportWriter::State::store(const Shaped& shaped)
{
    Stored stored;
    stored.width = shaped.width;
    stored.ok = shaped.ok;
    stored.firstRun = quint32(runPool.size());
    const quint32 firstGlyph = quint32(glyphPool.size());
    for (const Run& run : shaped.runs) {
        // One stored run for each stretch of glyphs on one baseline.
        for (size_t i = 0; i < run.glyphs.size();) {
            StoredRun r;
            r.font = run.font;
            r.size = run.size;
            r.baseline = run.at[i].y();
            r.first = quint32(glyphPool.size());
            for (; i < run.glyphs.size() && std::abs(run.at[i].y() - r.baseline) < 1e-3; ++i) {
                glyphPool.push_back(run.glyphs[i]);
                xPool.push_back(float(run.at[i].x()));
            }
            r.count = quint32(glyphPool.size()) - r.first;
            runPool.push_back(r);
        }
    }
    stored.runCount = quint32(runPool.size()) - stored.firstRun;
    stored.firstSpan = quint32(spanPool.size());
    for (const Span& span : shaped.spans)
        spanPool.push_back(Span{firstGlyph + span.first, span.count, span.text});
    stored.spanCount = quint32(spanPool.size()) - stored.firstSpan;
    return stored;
}

const Stored* PdfReportWriter::State::shape(const QFont& font, const QString& text)
{
    if (lastFont >= shaped.size() || !(shaped[lastFont].font == font)) {
        lastFont = shaped.size();
        for (size_t i = 0; i < shaped.size(); ++i) {
            if (shaped[i].font == font) {
                lastFont = i;
                break;
            }
        }
        if (lastFont == shaped.size()) {
            shaped.emplace_back();
            shaped.back().font = font;
        }
    }
    TextCache& cache = shaped[lastFont];
    if (auto it = cache.texts.find(text); it != cache.texts.end())
        return it->second.ok ? &it->second : nullptr;

    // One line: line breaks read as spaces.
    auto isBreak = [](QChar c) {
        return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    };
    QString line = text;
    if (std::any_of(text.cbegin(), text.cend(), isBreak))
        std::replace_if(line.begin(), line.end(), isBreak, QChar(u' '));
    line = PdfValidText(line);
    Shaped result;
    if (!shapeFast(cache, line, result))
        result = shapeSlow(font, line);
    auto it = cache.texts.emplace(text, store(result)).first;
    ++textCount;
    return it->second.ok ? &it->second : nullptr;
}

bool PdfReportWriter::State::gather(const TppPage& page)
{
    for (const TppDrawCommand& command : page.commands) {
        if (const auto* t = std::get_if<TppDrawText>(&command)) {
            const QFont& f = t->font;
            if (f.underline() || f.strikeOut() || f.overline() || f.letterSpacing() != 0 || f.wordSpacing() != 0
                || t->color.alpha() != 255 || f.capitalization() != QFont::MixedCase)
                return false;
            const Stored* shaped = shape(f, t->text);
            if (!shaped)
                return false;
            sequence.push_back(shaped);
        } else if (const auto* i = std::get_if<TppDrawImage>(&command)) {
            if (i->image.isNull() || pictureIndex.contains(i->image.cacheKey()))
                continue;
            Picture p;
            p.image = i->image;
            p.alpha = i->image.hasAlphaChannel();
            p.object = nextObject;
            nextObject += p.alpha ? 2 : 1;
            pictureIndex.insert(i->image.cacheKey(), int(pictures.size()));
            pictures.push_back(std::move(p));
        } else if (const auto* l = std::get_if<TppDrawLine>(&command)) {
            if (l->color.alpha() != 255)
                return false;
        } else if (const auto* b = std::get_if<TppDrawBox>(&command)) {
            if ((b->fill.isValid() && b->fill.alpha() != 255) || b->penColor.alpha() != 255)
                return false;
        }
    }
    return true;
}

void PdfReportWriter::State::text(const TppDrawText& t, const Stored& shaped, QByteArray& o, PageState& s)
{
    if (shaped.runCount == 0)
        return;
    const double left = t.rect.left() * kPtPerMm;
    const double top = t.rect.top() * kPtPerMm;
    const double width = t.rect.width() * kPtPerMm;
    // A value wider than its item is condensed to the item's width.
    double scale = 1.0;
    double x = left;
    if (width > 0 && shaped.width > width) {
        scale = width / shaped.width;
    } else if (t.alignment & Qt::AlignRight) {
        x = left + width - shaped.width;
    } else if (t.alignment & Qt::AlignHCenter) {
        x = left + (width - shaped.width) / 2;
    }
    if (!s.inText) {
        o += "BT\n";
        s.inText = true;
        s.lineX = s.lineY = 0.0;
        s.lineScale = 1.0;
    }
    const QRgb fill = t.color.rgb();
    if (fill != s.fill) {
        color(o, fill, "rg");
        s.fill = fill;
    }
    // Marked content telling the characters of a span of glyphs wraps
    // whole TJ operations; a span may go on over the runs of its text.
    const Span* span = spanPool.data() + shaped.firstSpan;
    const Span* const spansEnd = span + shaped.spanCount;
    quint32 spanEnd = 0;  // glyph after the open span; 0: none open
    for (quint32 r = shaped.firstRun; r < shaped.firstRun + shaped.runCount; ++r) {
        const StoredRun& run = runPool[r];
        if (run.font != s.font || run.size != s.size) {
            o += "/F";
            num(o, run.font, ' ');
            num(o, run.size, ' ');
            o += "Tf\n";
            s.font = run.font;
            s.size = run.size;
        }
        const FontSubset& subset = fonts[size_t(run.font)]->subset;
        const double perUnit = run.size / subset.UnitsPerEm();
        const quint32* glyphs = glyphPool.data() + run.first;
        const float* at = xPool.data() + run.first;
        const double px = rounded(x + at[0] * scale);
        const double py = rounded(s.height - top - run.baseline);
        if (scale == 1.0 && s.lineScale == 1.0) {
            // Moved from the previous text's start.
            num(o, px - s.lineX, ' ');
            num(o, py - s.lineY, ' ');
            o += "Td\n";
        } else {
            num(o, scale, ' ');
            o += "0 0 1 ";
            num(o, px, ' ');
            num(o, py, ' ');
            o += "Tm\n";
            s.lineScale = scale;
        }
        s.lineX = px;
        s.lineY = py;
        bool open = false;  // inside "[(" ... ")] TJ"
        double pen = at[0];
        for (quint32 i = 0; i < run.count; ++i) {
            const quint32 glyph = run.first + i;
            if (span != spansEnd && span->first == glyph) {
                if (open)
                    o += ")] TJ\n";
                open = false;
                o += "/Span <</ActualText ";
                o += utf16Hex(span->text);
                o += ">> BDC\n";
                spanEnd = span->first + span->count;
                ++span;
            }
            if (!open) {
                o += "[(";
                open = true;
            }
            // Kerning and the like: where the shaped position departs
            // from the glyph's own advance by a visible amount.
            const double gap = at[i] - pen;
            const long long adjust = std::llround(-gap * 1000.0 / run.size);
            if (adjust != 0) {
                o += ')';
                o += QByteArray::number(adjust);
                o += '(';
                pen -= double(adjust) * run.size / 1000.0;
            }
            glyphCode(o, glyphs[i]);
            pen += subset.Advance(glyphs[i]) * perUnit;
            if (spanEnd != 0 && glyph + 1 == spanEnd) {
                o += ")] TJ\nEMC\n";
                open = false;
                spanEnd = 0;
            }
        }
        if (open)
            o += ")] TJ\n";
    }
    if (spanEnd != 0)
        o += "EMC\n";
}

void PdfReportWriter::State::pageContent(const TppPage& page, QByteArray& o)
{
    PageState s;
    s.height = layout.fullRect(QPageLayout::Point).height();
    o += "0 J\n";
    for (const TppDrawCommand& command : page.commands) {
        if (const auto* t = std::get_if<TppDrawText>(&command)) {
            text(*t, *sequence.at(nextText++), o, s);
            continue;
        }
        s.endText(o);
        auto pen = [&](const QColor& c, double weight) {
            const double w = std::max(kThinnestRulePt, weight);
            if (w != s.lineWidth || c.rgb() != s.stroke)
                s.endPath(o);
            if (w != s.lineWidth) {
                num(o, w, ' ');
                o += "w\n";
                s.lineWidth = w;
            }
            if (c.rgb() != s.stroke) {
                color(o, c.rgb(), "RG");
                s.stroke = c.rgb();
            }
        };
        auto rect = [&](const QRectF& r) {
            num(o, r.left() * kPtPerMm, ' ');
            num(o, s.height - r.bottom() * kPtPerMm, ' ');
            num(o, r.width() * kPtPerMm, ' ');
            num(o, r.height() * kPtPerMm, ' ');
            o += "re ";
        };
        if (const auto* l = std::get_if<TppDrawLine>(&command)) {
            pen(l->color, l->weight);
            s.addRule(QPointF(rounded(l->from.x() * kPtPerMm), rounded(s.height - l->from.y() * kPtPerMm)),
                      QPointF(rounded(l->to.x() * kPtPerMm), rounded(s.height - l->to.y() * kPtPerMm)));
            continue;
        }
        s.endPath(o);
        if (const auto* b = std::get_if<TppDrawBox>(&command)) {
            if (b->fill.isValid()) {
                if (b->fill.rgb() != s.fill) {
                    color(o, b->fill.rgb(), "rg");
                    s.fill = b->fill.rgb();
                }
                rect(b->rect);
                o += "f\n";
            }
            if (b->penWeight > 0) {
                pen(b->penColor, b->penWeight);
                rect(b->rect);
                o += "S\n";
            }
        } else if (const auto* i = std::get_if<TppDrawImage>(&command)) {
            if (i->image.isNull())
                continue;
            const QRectF& box = i->rect;
            QSizeF size;
            if (i->stretch) {
                size = i->maintainAspectRatio ? QSizeF(i->image.size()).scaled(box.size(), Qt::KeepAspectRatio)
                                              : box.size();
            } else {
                // Unstretched pictures keep their own physical size.
                const QImage& im = i->image;
                size = QSizeF(im.dotsPerMeterX() > 0 ? im.width() * 1000.0 / im.dotsPerMeterX() : im.width() * 25.4 / 96.0,
                              im.dotsPerMeterY() > 0 ? im.height() * 1000.0 / im.dotsPerMeterY()
                                                     : im.height() * 25.4 / 96.0);
            }
            QPointF at = box.topLeft();
            if (i->center)
                at += QPointF((box.width() - size.width()) / 2, (box.height() - size.height()) / 2);
            o += "q ";
            rect(box);
            o += "W n ";
            num(o, size.width() * kPtPerMm, ' ');
            o += "0 0 ";
            num(o, size.height() * kPtPerMm, ' ');
            num(o, at.x() * kPtPerMm, ' ');
            num(o, s.height - (at.y() + size.height()) * kPtPerMm, ' ');
            o += "cm /I";
            num(o, pictureIndex.value(i->image.cacheKey()), ' ');
            o += "Do Q\n";
        }
    }
    s.endText(o);
    s.endPath(o);
}

void PdfReportWriter::State::writeObject(Output& out, int id, const QByteArray& body)
{
    if (offsets.size() <= size_t(id))
        offsets.resize(size_t(id) + 1, 0);
    offsets[size_t(id)] = out.position();
    QByteArray& o = out.buffer();
    o += QByteArray::number(id);
    o += " 0 obj\n";
    o += body;
    o += "\nendobj\n";
    out.flush();
}

void PdfReportWriter::State::writeStream(Output& out, int id, const QByteArray& dictionary, const QByteArray& data)
{
    const QByteArray z = deflate(data);
    QByteArray body = "<<";
    body += dictionary;
    body += "/Filter /FlateDecode /Length ";
    body += QByteArray::number(z.size());
    body += ">>\nstream\n";
    body += z;
    body += "\nendstream";
    writeObject(out, id, body);
}

void PdfReportWriter::State::writeFont(Output& out, Font& font)
{
    const FontSubset& t = font.subset;
    const double per = 1000.0 / t.UnitsPerEm();
    const QByteArray name = font.baseName.toLatin1();
    const int id = font.object;
    std::set<quint32> used;
    for (size_t g = 0; g < font.used.size(); ++g) {
        if (font.used[g])
            used.insert(quint32(g));
    }
    QByteArray type0 = "<</Type /Font /Subtype /Type0 /BaseFont /" + name + " /Encoding /Identity-H /DescendantFonts [";
    type0 += QByteArray::number(id + 1) + " 0 R] /ToUnicode " + QByteArray::number(id + 4) + " 0 R>>";
    writeObject(out, id, type0);

    QByteArray cid = "<</Type /Font /Subtype /CIDFontType2 /BaseFont /" + name
                     + " /CIDSystemInfo <</Registry (Adobe) /Ordering (Identity) /Supplement 0>> /FontDescriptor "
                     + QByteArray::number(id + 2) + " 0 R /CIDToGIDMap /Identity /W [";
    for (quint32 g : used) {
        cid += QByteArray::number(g);
        cid += " [";
        num(cid, t.Advance(g) * per);
        cid += "] ";
    }
    cid += "]>>";
    writeObject(out, id + 1, cid);

    QByteArray descriptor = "<</Type /FontDescriptor /FontName /" + name + " /Flags ";
    descriptor += QByteArray::number(32 | (font.italic ? 64 : 0));
    descriptor += " /FontBBox [";
    num(descriptor, t.XMin() * per, ' ');
    num(descriptor, t.YMin() * per, ' ');
    num(descriptor, t.XMax() * per, ' ');
    num(descriptor, t.YMax() * per);
    descriptor += "] /ItalicAngle ";
    descriptor += font.italic ? "-12" : "0";
    descriptor += " /Ascent ";
    num(descriptor, t.Ascent() * per);
    descriptor += " /Descent ";
    num(descriptor, t.Descent() * per);
    descriptor += " /CapHeight ";
    num(descriptor, t.Ascent() * per);
    descriptor += " /StemV 80 /FontFile2 " + QByteArray::number(id + 3) + " 0 R>>";
    writeObject(out, id + 2, descriptor);

    const QByteArray file = t.Build(used);
    writeStream(out, id + 3, "/Length1 " + QByteArray::number(file.size()) + ' ', file);

    QByteArray map = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                     "/CIDSystemInfo <</Registry (Adobe) /Ordering (UCS) /Supplement 0>> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                     "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    size_t entry = 0;
    for (;;) {
        QByteArray chunk;
        int n = 0;
        for (; entry < font.unicode.size() && n < 100; ++entry) {
            if (font.unicode[entry].isEmpty())
                continue;
            chunk += '<';
            hex4(chunk, quint32(entry));
            chunk += "> <";
            for (QChar c : font.unicode[entry])
                hex4(chunk, c.unicode());
            chunk += ">\n";
            ++n;
        }
        if (n == 0)
            break;
        map += QByteArray::number(n) + " beginbfchar\n" + chunk + "endbfchar\n";
    }
    map += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    writeStream(out, id + 4, QByteArray(), map);
}

void PdfReportWriter::State::writePicture(Output& out, Picture& picture)
{
    const QImage rgb = picture.image.convertToFormat(QImage::Format_RGB888);
    QByteArray pixels;
    pixels.reserve(qsizetype(rgb.width()) * rgb.height() * 3);
    for (int y = 0; y < rgb.height(); ++y)
        pixels.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), qsizetype(rgb.width()) * 3);
    QByteArray dictionary = "/Type /XObject /Subtype /Image /Width " + QByteArray::number(rgb.width()) + " /Height "
                            + QByteArray::number(rgb.height())
                            + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Interpolate true ";
    if (picture.alpha)
        dictionary += "/SMask " + QByteArray::number(picture.object + 1) + " 0 R ";
    writeStream(out, picture.object, dictionary, pixels);
    if (picture.alpha) {
        const QImage argb = picture.image.convertToFormat(QImage::Format_ARGB32);
        QByteArray alpha;
        alpha.reserve(qsizetype(argb.width()) * argb.height());
        for (int y = 0; y < argb.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
            for (int x = 0; x < argb.width(); ++x)
                alpha += char(qAlpha(line[x]));
        }
        writeStream(out, picture.object + 1,
                    "/Type /XObject /Subtype /Image /Width " + QByteArray::number(argb.width()) + " /Height "
                        + QByteArray::number(argb.height()) + " /ColorSpace /DeviceGray /BitsPerComponent 8 ",
                    alpha);
    }
    picture.written = true;
    picture.image = QImage();
}

PdfReportWriter::PdfReportWriter(const QPageLayout& layout, QString title, QString creator)
    : d_(std::make_unique<State>())
{
    d_->layout = layout;
    d_->title = std::move(title);
    d_->creator = std::move(creator);
}

PdfReportWriter::~PdfReportWriter() = default;

bool PdfReportWriter::Prepare(const std::vector<TppPage>& pages, int first, int last)
{
    d_->pages = &pages;
    d_->first = first;
    d_->last = last;
    for (int no = first; no <= last; ++no) {
        if (!d_->gather(pages.at(size_t(no - 1))))
            return false;
    }
    return true;
}

bool PdfReportWriter::Write(QIODevice& device, const std::function<void(int)>& onPage)
{
    State& s = *d_;
    s.begin(device);
    s.nextText = 0;
    for (int no = s.first; no <= s.last; ++no) {
        if (!s.writePage(s.pages->at(size_t(no - 1))))
            return false;
        if (onPage)
            onPage(no);
    }
    return s.finish();
}

void PdfReportWriter::Begin(QIODevice& device)
{
    d_->begin(device);
}

bool PdfReportWriter::AddPage(const TppPage& page)
{
    State& s = *d_;
    // Only this page's texts are looked up while it is written.
    s.sequence.clear();
    s.nextText = 0;
    if (!s.gather(page))
        return false;
    s.writePage(page);
    // Pictures go out once, the first time a page shows them, and are not
    // kept.
    for (Picture& p : s.pictures) {
        if (!p.written)
            s.writePicture(*s.doc, p);
    }
    s.sequence.clear();
    // Distinct texts are kept shaped only up to a bound: the values of a
    // long report are mostly seen once.
    if (s.textCount > kKeptTexts)
        s.forgetShapedTexts();
    return true;
}

bool PdfReportWriter::Finish()
{
    return d_->finish();
}

void PdfReportWriter::State::forgetShapedTexts()
{
    for (TextCache& cache : shaped)
        cache.texts.clear();
    glyphPool.clear();
    xPool.clear();
    runPool.clear();
    spanPool.clear();
    textCount = 0;
}

void PdfReportWriter::State::begin(QIODevice& device)
{
    doc = std::make_unique<Output>(device);
    doc->buffer() += "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    const QRectF paper = layout.fullRect(QPageLayout::Point);
    mediaBox = "/MediaBox [0 0 ";
    num(mediaBox, paper.width(), ' ');
    num(mediaBox, paper.height(), ']');
    pageObjects.clear();
}

bool PdfReportWriter::State::writePage(const TppPage& page)
{
    content.clear();
    pageContent(page, content);
    const int contentId = nextObject++;
    const int pageId = nextObject++;
    writeStream(*doc, contentId, QByteArray(), content);
    writeObject(*doc, pageId,
                "<</Type /Page /Parent 2 0 R " + mediaBox + " /Resources 4 0 R /Contents "
                    + QByteArray::number(contentId) + " 0 R>>");
    pageObjects.push_back(pageId);
    return doc->flush();
}

bool PdfReportWriter::State::finish()
{
    Output& o = *doc;
    for (const auto& font : fonts)
        writeFont(o, *font);
    for (Picture& p : pictures) {
        if (!p.written)
            writePicture(o, p);
    }

    QByteArray resources = "<</ProcSet [/PDF /Text /ImageB /ImageC] /Font <<";
    for (size_t i = 0; i < fonts.size(); ++i)
        resources += "/F" + QByteArray::number(qulonglong(i)) + ' ' + QByteArray::number(fonts[i]->object) + " 0 R ";
    resources += ">> /XObject <<";
    for (size_t i = 0; i < pictures.size(); ++i)
        resources += "/I" + QByteArray::number(qulonglong(i)) + ' ' + QByteArray::number(pictures[i].object)
                     + " 0 R ";
    resources += ">>>>";
    writeObject(o, 4, resources);

    QByteArray tree = "<</Type /Pages /Count " + QByteArray::number(qulonglong(pageObjects.size())) + " /Kids [";
    for (int id : pageObjects)
        tree += QByteArray::number(id) + " 0 R ";
    tree += "]>>";
    writeObject(o, 2, tree);
    writeObject(o, 1, "<</Type /Catalog /Pages 2 0 R>>");
    writeObject(o, 3,
                "<</Title " + utf16Hex(title) + " /Creator " + utf16Hex(creator) + " /Producer "
                    + utf16Hex(QStringLiteral("Vorna")) + ">>");

    const qint64 xref = o.position();
    QByteArray& b = o.buffer();
    const int count = int(offsets.size());
    b += "xref\n0 " + QByteArray::number(count) + "\n0000000000 65535 f \n";
    for (int id = 1; id < count; ++id) {
        const qint64 at = offsets[size_t(id)];
        QByteArray line = QByteArray::number(at).rightJustified(10, '0');
        b += line + (at ? " 00000 n \n" : " 00000 f \n");
    }
    b += "trailer\n<</Size " + QByteArray::number(count) + " /Root 1 0 R /Info 3 0 R>>\nstartxref\n"
         + QByteArray::number(xref) + "\n%%EOF\n";
    return o.flush(true);
}

} // namespace vorna
