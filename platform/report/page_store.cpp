#include "platform/report/page_store.h"

#include "platform/core/exception.h"

#include <QDir>
#include <QHash>
#include <QTemporaryFile>
#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

namespace vorna {

namespace {

enum class Tag : quint8 { Text = 1, Line = 2, Box = 3, Image = 4 };

// What a command costs in memory, near enough to keep the budget: the
// command itself and the characters it holds. Fonts and images are shared
// between commands and pages, so they are counted once, when first seen.
qint64 footprint(const TppDrawCommand& command)
{
    qint64 bytes = sizeof(TppDrawCommand);
    if (const auto* text = std::get_if<TppDrawText>(&command))
        bytes += 32 + text->text.capacity() * qint64(sizeof(QChar));
    return bytes;
}

// Pages in the file are their commands' fields laid end to end in this
// process's own byte order: the file never outlives the process that wrote
// it. Fonts and images are numbers into the store's tables.
class Packer {
public:
    explicit Packer(QByteArray& out) : out_(out) {}

    template <class T>
    void put(T value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        out_.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void put(const QPointF& p)
    {
        put(p.x());
        put(p.y());
    }
    void put(const QRectF& r)
    {
        put(r.x());
        put(r.y());
        put(r.width());
        put(r.height());
    }
    void put(const QColor& c)
    {
        // An invalid colour (a box not filled) stays invalid.
        put(quint8(c.isValid()));
        put(c.rgba64());
    }
    void put(const QString& text)
    {
        // Most report texts are Latin-1 (Portuguese, Spanish, figures): a
        // byte a character; anything else goes as it is held, lone
        // surrogates and all.
        const bool latin1 = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x100; });
        put(quint32(text.size()) << 1 | quint32(latin1));
        if (latin1)
            out_.append(text.toLatin1());
        else
            out_.append(reinterpret_cast<const char*>(text.constData()), text.size() * qsizetype(sizeof(QChar)));
    }

private:
    QByteArray& out_;
};

// Reads what a Packer wrote. Reading past the end, or a length longer
// than what is left, marks the page damaged instead of reading on.
class Unpacker {
public:
    explicit Unpacker(const QByteArray& in) : at_(in.constData()), end_(in.constData() + in.size()) {}

    bool ok() const { return ok_; }
    bool atEnd() const { return at_ == end_; }
    void fail() { ok_ = false; }

    template <class T>
    T get()
    {
        static_assert(std::is_trivially_copyable_v<T>);
        T value{};
        if (!take(sizeof value))
            return value;
        std::memcpy(&value, at_ - sizeof value, sizeof value);
        return value;
    }
    QPointF point()
    {
        const double x = get<double>();
        return {x, get<double>()};
    }
    QRectF rect()
    {
        const double x = get<double>();
        const double y = get<double>();
        const double w = get<double>();
        return {x, y, w, get<double>()};
    }
    QColor color()
    {
        const bool valid = get<quint8>();
        const auto rgba = get<QRgba64>();
        return valid ? QColor::fromRgba64(rgba) : QColor();
    }
    QString string()
    {
        const auto head = get<quint32>();
        const auto length = qsizetype(head >> 1);
        if (head & 1) {
            if (!take(length))
                return QString();
            return QString::fromLatin1(at_ - length, length);
        }
        const auto bytes = length * qsizetype(sizeof(QChar));
        if (!take(bytes))
            return QString();
        return QString(reinterpret_cast<const QChar*>(at_ - bytes), length);
    }

private:
    bool take(qsizetype bytes)
    {
        if (!ok_ || end_ - at_ < bytes) {
            ok_ = false;
            return false;
        }
        at_ += bytes;
        return true;
    }

    const char* at_;
    const char* end_;
    bool ok_ = true;
};

[[noreturn]] void failed(const QString& what, const QString& reason)
{
    throw Exception(QStringLiteral("Cannot keep the report's pages for the preview: %1 (%2)").arg(what, reason));
}

} // namespace

struct TppPageStore::Impl {
    explicit Impl(qint64 budget) : budget(budget) {}

    qint64 budget;
    qint64 bytes = 0;
    // The first pages, up to the budget; the rest are in the file.
    std::vector<std::shared_ptr<const TppPage>> memory;
    std::unique_ptr<QTemporaryFile> file;
    std::vector<qint64> offsets;  // of every page in the file, and its end
    // Fonts and images go to the file as numbers into these tables.
    std::vector<QFont> fonts;
    QHash<QFont, quint32> fontNumbers;
    std::vector<QImage> images;
    QHash<qint64, quint32> imageNumbers;
    QByteArray buffer;
    // The page read last: a viewer paints the same page many times.
    mutable std::size_t cachedIndex = 0;
    mutable std::shared_ptr<const TppPage> cached;

    quint32 fontNumber(const QFont& font)
    {
        const auto found = fontNumbers.constFind(font);
        if (found != fontNumbers.cend())
            return *found;
        const auto number = quint32(fonts.size());
        fonts.push_back(font);
        fontNumbers.insert(font, number);
        return number;
    }

    quint32 imageNumber(const QImage& image)
    {
        const auto found = imageNumbers.constFind(image.cacheKey());
        if (found != imageNumbers.cend())
            return *found;
        const auto number = quint32(images.size());
        images.push_back(image);
        imageNumbers.insert(image.cacheKey(), number);
        return number;
    }

    void pack(const TppPage& page, Packer& out)
    {
        out.put(qint32(page.absolutePageNo));
        out.put(page.paperSize.width());
        out.put(page.paperSize.height());
        out.put(quint32(page.commands.size()));
        for (const TppDrawCommand& command : page.commands) {
            if (const auto* t = std::get_if<TppDrawText>(&command)) {
                out.put(Tag::Text);
                out.put(t->rect);
                out.put(fontNumber(t->font));
                out.put(t->color);
                out.put(qint32(t->alignment));
                out.put(t->text);
            } else if (const auto* l = std::get_if<TppDrawLine>(&command)) {
                out.put(Tag::Line);
                out.put(l->from);
                out.put(l->to);
                out.put(l->weight);
                out.put(l->color);
            } else if (const auto* b = std::get_if<TppDrawBox>(&command)) {
                out.put(Tag::Box);
                out.put(b->rect);
                out.put(b->fill);
                out.put(b->penColor);
                out.put(b->penWeight);
            } else if (const auto* i = std::get_if<TppDrawImage>(&command)) {
                out.put(Tag::Image);
                out.put(i->rect);
                out.put(imageNumber(i->image));
                out.put(quint8(i->stretch | i->center << 1 | i->maintainAspectRatio << 2));
            }
        }
    }

    TppPage unpack(Unpacker& in) const
    {
        TppPage page;
        page.absolutePageNo = in.get<qint32>();
        const double width = in.get<double>();
        page.paperSize = QSizeF(width, in.get<double>());
        const auto count = in.get<quint32>();
        page.commands.reserve(std::min<quint32>(count, 1u << 16));
        for (quint32 n = 0; n < count && in.ok(); ++n) {
            switch (in.get<Tag>()) {
            case Tag::Text: {
                TppDrawText t;
                t.rect = in.rect();
                const auto font = in.get<quint32>();
                if (font >= fonts.size()) {
                    in.fail();
                    break;
                }
                t.font = fonts[font];
                t.color = in.color();
                t.alignment = Qt::Alignment(in.get<qint32>());
                t.text = in.string();
                page.commands.emplace_back(std::move(t));
                break;
            }
            case Tag::Line: {
                TppDrawLine l;
                l.from = in.point();
                l.to = in.point();
                l.weight = in.get<double>();
                l.color = in.color();
                page.commands.emplace_back(std::move(l));
                break;
            }
            case Tag::Box: {
                TppDrawBox b;
                b.rect = in.rect();
                b.fill = in.color();
                b.penColor = in.color();
                b.penWeight = in.get<double>();
                page.commands.emplace_back(std::move(b));
                break;
            }
            case Tag::Image: {
                TppDrawImage i;
                i.rect = in.rect();
                const auto image = in.get<quint32>();
                if (image >= images.size()) {
                    in.fail();
                    break;
                }
                i.image = images[image];
                const auto flags = in.get<quint8>();
                i.stretch = flags & 1;
                i.center = flags & 2;
                i.maintainAspectRatio = flags & 4;
                page.commands.emplace_back(std::move(i));
                break;
            }
            default:
                in.fail();
                break;
            }
        }
        return page;
    }

    void spill(const TppPage& page)
    {
        if (!file) {
            // A temporary folder that does not exist reads as none: never
            // the root folder.
            QString folder = QDir::tempPath();
            if (folder.isEmpty())
                folder = QStringLiteral("/tmp");
            file = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/vorna-pages-XXXXXX"));
            // Never asked for its name, the file has none on systems that
            // allow it: it goes with the process, however that ends.
            if (!file->open())
                failed(QStringLiteral("the temporary file cannot be created in %1").arg(folder),
                       file->errorString());
            offsets.push_back(0);
        }
        buffer.clear();
        Packer out{buffer};
        pack(page, out);
        // A page's commands repeat their fonts, colours and boxes: packed
        // they take a tenth of the room, for a small part of the time a
        // page takes to make.
        const QByteArray packed = qCompress(buffer, 1);
        // Written through at once: a full disk is told now, while the report
        // is made, not when the page is shown.
        if (!file->seek(offsets.back()) || file->write(packed) != packed.size() || !file->flush())
            failed(QStringLiteral("writing page %1").arg(page.absolutePageNo), file->errorString());
        offsets.push_back(offsets.back() + packed.size());
    }

    std::shared_ptr<const TppPage> load(std::size_t index) const
    {
        const std::size_t n = index - memory.size();
        const qint64 start = offsets.at(n);
        const qint64 length = offsets.at(n + 1) - start;
        if (!file->seek(start))
            failed(QStringLiteral("reading page %1").arg(index + 1), file->errorString());
        const QByteArray packed = file->read(length);
        if (packed.size() != length)
            failed(QStringLiteral("reading page %1").arg(index + 1), file->errorString());
        const QByteArray commands = qUncompress(packed);
        Unpacker in(commands);
        auto page = std::make_shared<const TppPage>(unpack(in));
        if (!in.ok() || !in.atEnd())
            failed(QStringLiteral("reading page %1").arg(index + 1), QStringLiteral("the page read back is damaged"));
        return page;
    }
};

TppPageStore::TppPageStore(qint64 memoryBudget) : d_(std::make_unique<Impl>(memoryBudget)) {}

TppPageStore::~TppPageStore() = default;
TppPageStore::TppPageStore(TppPageStore&& other) noexcept = default;
TppPageStore& TppPageStore::operator=(TppPageStore&& other) noexcept = default;

void TppPageStore::push_back(TppPage&& page)
{
    Impl& d = *d_;
    if (!d.file) {
        qint64 bytes = sizeof(TppPage);
        for (const TppDrawCommand& command : page.commands) {
            bytes += footprint(command);
            if (const auto* i = std::get_if<TppDrawImage>(&command); i && !d.imageNumbers.contains(i->image.cacheKey())) {
                bytes += i->image.sizeInBytes();
                d.imageNumber(i->image);
            }
        }
        if (d.memory.empty() || d.bytes + bytes <= d.budget) {
            d.bytes += bytes;
            d.memory.push_back(std::make_shared<const TppPage>(std::move(page)));
            return;
        }
    }
    d.spill(page);
}

void TppPageStore::clear()
{
    const qint64 budget = d_->budget;
    d_ = std::make_unique<Impl>(budget);
}

std::size_t TppPageStore::size() const
{
    return d_->memory.size() + spilled();
}

std::size_t TppPageStore::spilled() const
{
    return d_->offsets.empty() ? 0 : d_->offsets.size() - 1;
}

std::shared_ptr<const TppPage> TppPageStore::Page(std::size_t index) const
{
    const Impl& d = *d_;
    if (index >= size())
        throw Exception(QStringLiteral("The report has no page %1").arg(index + 1));
    if (index < d.memory.size())
        return d.memory[index];
    if (!d.cached || d.cachedIndex != index) {
        d.cached = d.load(index);
        d.cachedIndex = index;
    }
    return d.cached;
}

} // namespace vorna
