#include "platform/report/page_store.h"

#include "platform/core/exception.h"

#include <QDataStream>
#include <QDir>
#include <QHash>
#include <QTemporaryFile>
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

    void pack(const TppPage& page, QDataStream& out)
    {
        out << qint32(page.absolutePageNo) << page.paperSize << quint32(page.commands.size());
        for (const TppDrawCommand& command : page.commands) {
            if (const auto* t = std::get_if<TppDrawText>(&command)) {
                out << quint8(Tag::Text) << t->rect << fontNumber(t->font) << t->color << qint32(t->alignment)
                    << t->text;
            } else if (const auto* l = std::get_if<TppDrawLine>(&command)) {
                out << quint8(Tag::Line) << l->from << l->to << l->weight << l->color;
            } else if (const auto* b = std::get_if<TppDrawBox>(&command)) {
                out << quint8(Tag::Box) << b->rect << b->fill << b->penColor << b->penWeight;
            } else if (const auto* i = std::get_if<TppDrawImage>(&command)) {
                out << quint8(Tag::Image) << i->rect << imageNumber(i->image) << i->stretch << i->center
                    << i->maintainAspectRatio;
            }
        }
    }

    TppPage unpack(QDataStream& in) const
    {
        TppPage page;
        qint32 no = 0;
        quint32 count = 0;
        in >> no >> page.paperSize >> count;
        page.absolutePageNo = no;
        page.commands.reserve(count);
        for (quint32 n = 0; n < count && in.status() == QDataStream::Ok; ++n) {
            quint8 tag = 0;
            in >> tag;
            switch (Tag(tag)) {
            case Tag::Text: {
                TppDrawText t;
                quint32 font = 0;
                qint32 alignment = 0;
                in >> t.rect >> font >> t.color >> alignment >> t.text;
                t.font = fonts.at(font);
                t.alignment = Qt::Alignment(alignment);
                page.commands.emplace_back(std::move(t));
                break;
            }
            case Tag::Line: {
                TppDrawLine l;
                in >> l.from >> l.to >> l.weight >> l.color;
                page.commands.emplace_back(std::move(l));
                break;
            }
            case Tag::Box: {
                TppDrawBox b;
                in >> b.rect >> b.fill >> b.penColor >> b.penWeight;
                page.commands.emplace_back(std::move(b));
                break;
            }
            case Tag::Image: {
                TppDrawImage i;
                quint32 image = 0;
                in >> i.rect >> image >> i.stretch >> i.center >> i.maintainAspectRatio;
                i.image = images.at(image);
                page.commands.emplace_back(std::move(i));
                break;
            }
            default:
                in.setStatus(QDataStream::ReadCorruptData);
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
        QDataStream out(&buffer, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        pack(page, out);
        // Written through at once: a full disk is told now, while the report
        // is made, not when the page is shown.
        if (!file->seek(offsets.back()) || file->write(buffer) != buffer.size() || !file->flush())
            failed(QStringLiteral("writing page %1").arg(page.absolutePageNo), file->errorString());
        offsets.push_back(offsets.back() + buffer.size());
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
        QDataStream in(packed);
        in.setVersion(QDataStream::Qt_6_0);
        auto page = std::make_shared<const TppPage>(unpack(in));
        if (in.status() != QDataStream::Ok)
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
