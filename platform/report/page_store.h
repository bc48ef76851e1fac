#pragma once

// The pages a viewer shows. A preview of a short report keeps its pages in
// memory; past a memory budget the pages that follow are written, packed,
// to an unnamed temporary file and read back one at a time when shown or
// printed. So a preview of a million rows costs the disk what it shows,
// not the memory, and every page is still one click away.
//
// Pages come back as shared, read-only copies: a page held by the viewer
// stays valid while the store reads others. Errors of the temporary file
// (a full disk, a failed read) throw vorna::Exception naming the file's
// reason; nothing is kept silently incomplete.

#include "platform/core/platform_export.h"
#include "platform/report/report_page.h"

#include <QtGlobal>
#include <cstddef>
#include <iterator>
#include <memory>

namespace vorna {

class VORNA_PLATFORM_API TppPageStore {
public:
    // Roughly what the pages kept in memory may take before the next ones
    // go to the temporary file.
    static constexpr qint64 kDefaultMemoryBudget = 32 * 1024 * 1024;

    explicit TppPageStore(qint64 memoryBudget = kDefaultMemoryBudget);
    ~TppPageStore();
    TppPageStore(TppPageStore&& other) noexcept;
    TppPageStore& operator=(TppPageStore&& other) noexcept;
    TppPageStore(const TppPageStore&) = delete;
    TppPageStore& operator=(const TppPageStore&) = delete;

    void push_back(TppPage&& page);
    void clear();
    std::size_t size() const;
    bool empty() const { return size() == 0; }
    // How many pages went to the temporary file.
    std::size_t spilled() const;

    std::shared_ptr<const TppPage> Page(std::size_t index) const;
    TppPage at(std::size_t index) const { return *Page(index); }
    TppPage front() const { return at(0); }

    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = TppPage;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = TppPage;

        const_iterator(const TppPageStore* store, std::size_t index) : store_(store), index_(index) {}
        TppPage operator*() const { return store_->at(index_); }
        const_iterator& operator++()
        {
            ++index_;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return index_ == other.index_; }
        bool operator!=(const const_iterator& other) const { return index_ != other.index_; }

    private:
        const TppPageStore* store_;
        std::size_t index_;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace vorna
