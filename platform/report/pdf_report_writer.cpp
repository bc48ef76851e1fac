#include "platform/report/pdf_report_writer.h"

#include "platform/report/truetype_subset.h"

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
#include <optional>
#include <set>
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

QByteArray utf16Hex(const QString& s)
{
    QByteArray o("<FEFF");
    for (QChar c : s)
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

// Texts of the simple scripts map glyph for character.
bool simpleText(const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x0590)
            return false;
    }
    return true;
}

struct Run {
    int font = -1;
    double size = 0.0;  // points
    std::vector<quint32> glyphs;
    std::vector<QPointF> at;  // points from the text's top-left; y on the baseline
    QRawFont raw;             // while shaping only
};

struct Shaped {
    std::vector<Run> runs;
    double width = 0.0;  // points
    bool ok = true;      // false: drawn with a font this writer does not embed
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
    TrueTypeSubset subset;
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
    size_t nextText = 0;

    int nextObject = 5;  // 1 catalog, 2 page tree, 3 information, 4 resources
    std::vector<qint64> offsets;

    int fontFor(const QRawFont& raw, const QFont& requested);
    const Stored* shape(const QFont& font, const QString& text);
    Stored store(const Shaped& shaped);
    Shaped shapeSlow(const QFont& font, const QString& line);
    bool shapeFast(TextCache& cache, const QString& line, Shaped& result);
    void mapGlyph(Font& font, quint32 glyph, const QString& line, qsizetype at, qsizetype n);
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
    auto font = std::make_unique<Font>(Font{TrueTypeSubset(raw), {}, raw.style() != QFont::StyleNormal, {}, {}, 0});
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

void PdfReportWriter::State::mapGlyph(Font& font, quint32 glyph, const QString& line, qsizetype at, qsizetype n)
{
    if (font.used.size() <= glyph)
        font.used.resize(size_t(glyph) + 1, false);
    font.used[glyph] = true;
    if (n > 0) {
        if (font.unicode.size() <= glyph)
            font.unicode.resize(size_t(glyph) + 1);
        if (font.unicode[glyph].isEmpty())
            font.unicode[glyph] = line.mid(at, n);
    }
}

Shaped PdfReportWriter::State::shapeSlow(const QFont& font, const QString& line)
{
    std::optional<QTextLayout> layout;
    Shaped result;
    result.width = layoutLine(font, line, layout);
    const QList<QGlyphRun> glyphRuns = layout->glyphRuns();
    std::vector<QRawFont> raws;
    qsizetype glyphCount = 0;
    for (const QGlyphRun& g : glyphRuns) {
        if (g.glyphIndexes().isEmpty())
            continue;
        Run run;
        run.font = fontFor(g.rawFont(), font);
        if (run.font < 0) {
            result.ok = false;
            result.runs.clear();
            return result;
        }
        run.size = g.rawFont().pixelSize() * kPtPerShapePx;
        const QList<quint32> ids = g.glyphIndexes();
        const QList<QPointF> at = g.positions();
        run.glyphs.assign(ids.begin(), ids.end());
        run.at.reserve(size_t(at.size()));
        for (const QPointF& p : at)
            run.at.emplace_back(p.x() * kPtPerShapePx, p.y() * kPtPerShapePx);
        glyphCount += ids.size();
        raws.push_back(g.rawFont());
        result.runs.push_back(std::move(run));
    }

    const bool oneToOne = result.runs.size() == 1 && simpleText(line) && glyphCount == line.size();
    qsizetype next = 0;
    for (const Run& run : result.runs) {
        Font& pdfFont = *fonts[size_t(run.font)];
        for (quint32 glyph : run.glyphs) {
            mapGlyph(pdfFont, glyph, line, next, oneToOne ? 1 : 0);
            ++next;
        }
    }
    if (!oneToOne) {
        // Glyphs and characters do not pair off (marks, ligatures, other
        // scripts): each glyph that is the font's own glyph for a
        // character maps back to it (a letter and its mark may have been
        // put together into one glyph: the composed letters count too).
        const QString composed = line.normalized(QString::NormalizationForm_C);
        for (size_t r = 0; r < result.runs.size(); ++r) {
            Font& pdfFont = *fonts[size_t(result.runs[r].font)];
            for (const QString& text : {line, composed}) {
                for (qsizetype i = 0; i < text.size(); ++i) {
                    const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
                    const QList<quint32> ids = raws[r].glyphIndexesForString(text.mid(i, n));
                    if (ids.size() == 1 && ids.front() != 0 && ids.front() < pdfFont.used.size()
                        && pdfFont.used[ids.front()])
                        mapGlyph(pdfFont, ids.front(), text, i, n);
                    i += n - 1;
                }
            }
        }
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
    Font& pdfFont = *fonts[size_t(run.font)];
    for (size_t i = 0; i < run.glyphs.size(); ++i)
        mapGlyph(pdfFont, run.glyphs[i], line, qsizetype(i), 1);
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
    Shaped result;
    if (!shapeFast(cache, line, result))
        result = shapeSlow(font, line);
    auto it = cache.texts.emplace(text, store(result)).first;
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
        const TrueTypeSubset& subset = fonts[size_t(run.font)]->subset;
        const double perUnit = run.size / subset.UnitsPerEm();
        const quint32* glyphs = glyphPool.data() + run.first;
        const float* at = xPool.data() + run.first;
        {
            const double px = rounded(x + at[0] * scale);
            const double py = rounded(s.height - top - run.baseline);
            if (scale == 1.0 && s.lineScale == 1.0) {
                // Moved from the previous text's start.
                num(o, px - s.lineX, ' ');
                num(o, py - s.lineY, ' ');
                o += "Td\n[(";
            } else {
                num(o, scale, ' ');
                o += "0 0 1 ";
                num(o, px, ' ');
                num(o, py, ' ');
                o += "Tm\n[(";
                s.lineScale = scale;
            }
            s.lineX = px;
            s.lineY = py;
            double pen = at[0];
            for (quint32 i = 0; i < run.count; ++i) {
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
            }
            o += ")] TJ\n";
        }
    }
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
    const TrueTypeSubset& t = font.subset;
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
    Output out(device);
    out.buffer() += "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    const QRectF paper = s.layout.fullRect(QPageLayout::Point);
    QByteArray mediaBox = "/MediaBox [0 0 ";
    num(mediaBox, paper.width(), ' ');
    num(mediaBox, paper.height(), ']');
    std::vector<int> pageObjects;
    QByteArray content;
    s.nextText = 0;
    for (int no = s.first; no <= s.last; ++no) {
        content.clear();
        s.pageContent(s.pages->at(size_t(no - 1)), content);
        const int contentId = s.nextObject++;
        const int pageId = s.nextObject++;
        s.writeStream(out, contentId, QByteArray(), content);
        s.writeObject(out, pageId,
                      "<</Type /Page /Parent 2 0 R " + mediaBox + " /Resources 4 0 R /Contents "
                          + QByteArray::number(contentId) + " 0 R>>");
        pageObjects.push_back(pageId);
        if (!out.flush())
            return false;
        if (onPage)
            onPage(no);
    }
    for (const auto& font : s.fonts)
        s.writeFont(out, *font);
    for (Picture& p : s.pictures)
        s.writePicture(out, p);

    QByteArray resources = "<</ProcSet [/PDF /Text /ImageB /ImageC] /Font <<";
    for (size_t i = 0; i < s.fonts.size(); ++i)
        resources += "/F" + QByteArray::number(qulonglong(i)) + ' ' + QByteArray::number(s.fonts[i]->object) + " 0 R ";
    resources += ">> /XObject <<";
    for (size_t i = 0; i < s.pictures.size(); ++i)
        resources += "/I" + QByteArray::number(qulonglong(i)) + ' ' + QByteArray::number(s.pictures[i].object)
                     + " 0 R ";
    resources += ">>>>";
    s.writeObject(out, 4, resources);

    QByteArray tree = "<</Type /Pages /Count " + QByteArray::number(qulonglong(pageObjects.size())) + " /Kids [";
    for (int id : pageObjects)
        tree += QByteArray::number(id) + " 0 R ";
    tree += "]>>";
    s.writeObject(out, 2, tree);
    s.writeObject(out, 1, "<</Type /Catalog /Pages 2 0 R>>");
    s.writeObject(out, 3,
                  "<</Title " + utf16Hex(s.title) + " /Creator " + utf16Hex(s.creator) + " /Producer "
                      + utf16Hex(QStringLiteral("Vorna")) + ">>");

    const qint64 xref = out.position();
    QByteArray& o = out.buffer();
    const int count = int(s.offsets.size());
    o += "xref\n0 " + QByteArray::number(count) + "\n0000000000 65535 f \n";
    for (int id = 1; id < count; ++id) {
        const qint64 at = s.offsets[size_t(id)];
        QByteArray line = QByteArray::number(at).rightJustified(10, '0');
        o += line + (at ? " 00000 n \n" : " 00000 f \n");
    }
    o += "trailer\n<</Size " + QByteArray::number(count) + " /Root 1 0 R /Info 3 0 R>>\nstartxref\n"
         + QByteArray::number(xref) + "\n%%EOF\n";
    return out.flush(true);
}

} // namespace vorna
