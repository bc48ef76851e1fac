#include "forms/xls_writer.h"

#include "platform/core/atomic_file.h"
#include "platform/core/exception.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>
#include <xlsxwriter.h>

namespace vorna {

TXlsSheet::~TXlsSheet() = default;

namespace {

[[noreturn]] void fail(const QString& file, lxw_error error) {
    throw Exception(QStringLiteral("Cannot write %1: %2").arg(file, QString::fromUtf8(lxw_strerror(error))));
}

// A sheet added to the workbook. In constant-memory mode every sheet keeps
// a temporary file from the start, so a sheet that cannot be added with a
// valid name is a folder without room (or right) for it.
lxw_worksheet* addSheet(lxw_workbook* book, const QString& name, const QString& file, const QByteArray& tmpdir) {
    const QByteArray utf8 = name.toUtf8();
    const lxw_error invalid = workbook_validate_sheet_name(book, utf8.constData());
    if (invalid != LXW_NO_ERROR)
        throw Exception(QStringLiteral("Cannot write %1: the sheet name \"%2\" is refused: %3")
                            .arg(file, name, QString::fromUtf8(lxw_strerror(invalid))));
    lxw_worksheet* sheet = workbook_add_worksheet(book, utf8.constData());
    if (!sheet)
        throw Exception(QStringLiteral("Cannot write %1: no temporary file for the sheet \"%2\" in %3")
                            .arg(file, name, QFile::decodeName(tmpdir)));
    return sheet;
}

// What mending the texts of one workbook found, cell by cell.
struct TextTally {
    int replaced = 0;
    int dropped = 0;
};

void appendUtf8(QByteArray& out, char32_t cp) {
    if (cp < 0x80) {
        out.append(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.append(static_cast<char>(0xC0 | (cp >> 6)));
        out.append(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.append(static_cast<char>(0xE0 | (cp >> 12)));
        out.append(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.append(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.append(static_cast<char>(0xF0 | (cp >> 18)));
        out.append(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.append(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.append(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

constexpr char32_t kReplacement = 0xFFFD;

// A character XML text cannot carry, not even escaped in a workbook cell
// the way a spreadsheet reads it back.
bool forbidden(char32_t cp) {
    return (cp < 0x20 && cp != 0x09 && cp != 0x0A && cp != 0x0D) || cp == 0xFFFE || cp == 0xFFFF;
}

// Decodes one UTF-8 sequence at `s[i]`: the code point and its length, or
// U+FFFD and the length of the longest start of a valid sequence there (at
// least one byte), so every ill-formed stretch costs one replacement per
// broken sequence, as decoders that follow Unicode's advice count them.
struct Decoded {
    char32_t cp;
    int len;
    bool valid;
};

Decoded decodeAt(const unsigned char* s, qsizetype n, qsizetype i) {
    const unsigned char b0 = s[i];
    if (b0 < 0x80)
        return {b0, 1, true};
    int more = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    char32_t cp = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        more = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        more = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0)
            lo = 0xA0;  // no overlong forms
        else if (b0 == 0xED)
            hi = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        more = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0)
            lo = 0x90;
        else if (b0 == 0xF4)
            hi = 0x8F;  // nothing past U+10FFFF
    } else {
        return {kReplacement, 1, false};
    }
    int len = 1;
    for (; len <= more; ++len) {
        if (i + len >= n)
            return {kReplacement, len, false};
        const unsigned char b = s[i + len];
        if (b < lo || b > hi)
            return {kReplacement, len, false};
        lo = 0x80;
        hi = 0xBF;
        cp = (cp << 6) | (b & 0x3F);
    }
    return {cp, len, true};
}

// `_xHHHH_` at `s[i]`: the way a workbook writes a character by its code, so
// a text holding it literally must escape its underscore.
bool escapeSequenceAt(const QByteArray& s, qsizetype i) {
    if (i + 7 > s.size() || s[i] != '_' || s[i + 1] != 'x' || s[i + 6] != '_')
        return false;
    for (qsizetype k = i + 2; k < i + 6; ++k)
        if (!std::isxdigit(static_cast<unsigned char>(s[k])))
            return false;
    return true;
}

// The text a cell is given: valid UTF-8 of characters XML allows (invalid
// bytes as U+FFFD, forbidden characters left out), the underscore of every
// literal `_xHHHH_` escaped as `_x005F_`, and cut at the cell's limit of
// 32,767 UTF-16 code units (never inside a character, so never between the
// halves of a surrogate pair). The writer library refuses a cell of more
// than 32,767 characters as it stores them, escapes included, so a text
// full of escapes is cut a little earlier. `cut` says whether it was.
QByteArray cellText(const QByteArray& in, TextTally& tally, bool& cut) {
    cut = false;
    const auto* s = reinterpret_cast<const unsigned char*>(in.constData());
    const qsizetype n = in.size();
    // Most texts need nothing: they are handed on as they came.
    QByteArray out;
    bool changed = false;
    bool underscoreX = false;
    qsizetype units = 0;
    for (qsizetype i = 0; i < n;) {
        if (s[i] >= 0x20 && s[i] < 0x80) {
            // Printable ASCII, nearly every byte of nearly every text.
            if (changed)
                out.append(static_cast<char>(s[i]));
            ++units;
            if (s[i] == 'x' && i > 0 && s[i - 1] == '_')
                underscoreX = true;
            ++i;
            continue;
        }
        const auto [cp, len, valid] = decodeAt(s, n, i);
        const bool bad = !valid;
        const bool drop = !bad && forbidden(cp);
        if ((bad || drop) && !changed) {
            changed = true;
            out.reserve(n + 2);
            out.append(in.constData(), i);
        }
        if (bad) {
            ++tally.replaced;
            appendUtf8(out, kReplacement);
            ++units;
        } else if (drop) {
            ++tally.dropped;
        } else {
            if (changed)
                out.append(in.constData() + i, len);
            units += cp >= 0x10000 ? 2 : 1;
            if (cp == 'x' && i > 0 && s[i - 1] == '_')
                underscoreX = true;
        }
        i += len;
    }
    const QByteArray clean = changed ? out : in;
    if (units <= TXlsWriter::kMaxCellChars && !(underscoreX || (changed && clean.contains("_x"))))
        return clean;

    // Escapes and the cut, counted as the spreadsheet counts characters
    // (UTF-16 units of the text shown) and as the writer library does
    // (characters stored).
    QByteArray result;
    result.reserve(std::min<qsizetype>(clean.size() + 16, 4 * TXlsWriter::kMaxCellChars));
    const auto* c = reinterpret_cast<const unsigned char*>(clean.constData());
    qsizetype shown = 0;
    qsizetype stored = 0;
    for (qsizetype i = 0; i < clean.size();) {
        const Decoded d = decodeAt(c, clean.size(), i);
        const bool escape = escapeSequenceAt(clean, i);
        const qsizetype width = d.cp >= 0x10000 ? 2 : 1;
        const qsizetype storedWidth = escape ? 7 : 1;
        if (shown + width > TXlsWriter::kMaxCellChars || stored + storedWidth > TXlsWriter::kMaxCellChars) {
            cut = true;
            break;
        }
        if (escape)
            result.append("_x005F_");
        else
            result.append(clean.constData() + i, d.len);
        shown += width;
        stored += storedWidth;
        i += d.len;
    }
    return result;
}

// A text held in UTF-16 as UTF-8; a half of a surrogate pair without its
// other half is no character and becomes U+FFFD.
QByteArray utf8Of(const QString& text, TextTally& tally) {
    if (text.isValidUtf16())
        return text.toUtf8();
    QByteArray out;
    out.reserve(text.size() * 3);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            appendUtf8(out, QChar::surrogateToUcs4(u, text.at(i + 1).unicode()));
            ++i;
        } else if (QChar::isSurrogate(u)) {
            ++tally.replaced;
            appendUtf8(out, kReplacement);
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}

// "A1" style: the column's letters and the row's number, both from 1.
QString cellReference(int row, int col) {
    QString letters;
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row + 1);
}

class LxwSheet final : public TXlsSheet {
public:
    LxwSheet(lxw_workbook* book, lxw_worksheet* first, QString firstName, QString file, QByteArray tmpdir,
             int rowLimit, TXlsSaveNotes& notes)
        : book_(book), sheets_{first}, firstName_(std::move(firstName)), file_(std::move(file)),
          tmpdir_(std::move(tmpdir)), rowLimit_(rowLimit), notes_(notes) {
        dateTime_ = workbook_add_format(book);
        format_set_num_format(dateTime_, "dd/mm/yyyy hh:mm");
        date_ = workbook_add_format(book);
        format_set_num_format(date_, "dd/mm/yyyy");
        notes_.rowLimit = rowLimit;
    }

    void WriteText(int row, int col, const QString& text) override {
        if (text.isEmpty())
            return;  // an empty text is an empty cell
        TextTally tally;
        const QByteArray utf8 = utf8Of(text, tally);
        writeText(row, col, utf8, tally);
    }
    void WriteText(int row, int col, const QByteArray& utf8) override {
        if (utf8.isEmpty())
            return;
        writeText(row, col, utf8, TextTally{});
    }
    void WriteNumber(int row, int col, double value) override {
        lxw_worksheet* sheet = sheetFor(row);
        check(worksheet_write_number(sheet, row, static_cast<lxw_col_t>(col), value, nullptr));
    }
    void WriteInteger(int row, int col, qint64 value) override {
        WriteNumber(row, col, static_cast<double>(value));
    }
    void WriteDateTime(int row, int col, const QDate& d, const QTime& time, bool dateOnly) override {
        lxw_format* format = dateOnly ? date_ : dateTime_;
        const QTime t = time.isValid() ? time : QTime(0, 0);
        if (!d.isValid()) {
            lxw_worksheet* sheet = sheetFor(row);
            check(worksheet_write_number(sheet, row, static_cast<lxw_col_t>(col), 0.0, format));
            return;
        }
        if (d < QDate(1900, 1, 1) || d > QDate(9999, 12, 31)) {
            // The spreadsheet's calendar starts on 01/01/1900 (day 1) and ends
            // with 9999: a serial number outside it shows as "#####", or as
            // another day. The text shows the date as the cell would.
            QString shown = d.toString(QStringLiteral("dd/MM/yyyy"));
            if (!dateOnly)
                shown += t.toString(QStringLiteral(" HH:mm"));
            WriteText(row, col, shown);
            return;
        }
        // The library counts days as the spreadsheet does, its 29/02/1900
        // included, so 01/03/1900 is day 61 as Excel and LibreOffice read it.
        lxw_datetime dt{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
        lxw_worksheet* sheet = sheetFor(row);
        check(worksheet_write_datetime(sheet, row, static_cast<lxw_col_t>(col), &dt, format));
    }
    void SetColumnWidth(int col, double width) override {
        const auto c = static_cast<lxw_col_t>(col);
        widths_.emplace_back(c, width);
        for (lxw_worksheet* sheet : sheets_)
            check(worksheet_set_column(sheet, c, c, width, nullptr));
    }

private:
    void writeText(int row, int col, const QByteArray& utf8, TextTally tally) {
        bool cut = false;
        const QByteArray text = cellText(utf8, tally, cut);
        notes_.replacedChars += tally.replaced;
        notes_.droppedChars += tally.dropped;
        const int sheetRow = row;
        lxw_worksheet* sheet = sheetFor(row);
        if (cut) {
            if (notes_.cutCells++ == 0) {
                const QString ref = cellReference(row, col);
                notes_.firstCutCell = sheet == sheets_.front()
                                          ? ref
                                          : QStringLiteral("'%1'!%2").arg(notes_.continuationSheets.back(), ref);
            }
        }
        if (sheetRow == 0)
            header_.emplace_back(static_cast<lxw_col_t>(col), text);
        if (text.isEmpty())
            return;  // nothing was left of it
        check(worksheet_write_string(sheet, row, static_cast<lxw_col_t>(col), text.constData(), nullptr));
    }

    // The sheet a row of the first sheet goes on, `row` turned into that
    // sheet's own. Sheets after the first repeat row 0, so each holds
    // rowLimit_ - 1 rows of their own.
    lxw_worksheet* sheetFor(int& row) {
        if (row < rowLimit_)
            return sheets_.front();
        const int beyond = row - rowLimit_;
        const size_t index = static_cast<size_t>(1 + beyond / (rowLimit_ - 1));
        row = 1 + beyond % (rowLimit_ - 1);
        while (sheets_.size() <= index)
            addContinuation();
        return sheets_[index];
    }

    void addContinuation() {
        const QString suffix = QStringLiteral(" %1").arg(sheets_.size() + 1);
        // A sheet name holds 31 characters.
        const QString name = firstName_.left(31 - suffix.size()) + suffix;
        lxw_worksheet* sheet = addSheet(book_, name, file_, tmpdir_);
        sheets_.push_back(sheet);
        notes_.continuationSheets << name;
        for (const auto& [col, width] : widths_)
            check(worksheet_set_column(sheet, col, col, width, nullptr));
        for (const auto& [col, text] : header_)
            if (!text.isEmpty())
                check(worksheet_write_string(sheet, 0, col, text.constData(), nullptr));
    }

    void check(lxw_error error) const {
        if (error != LXW_NO_ERROR)
            fail(file_, error);
    }

    lxw_workbook* book_;
    std::vector<lxw_worksheet*> sheets_;
    QString firstName_;
    QString file_;
    QByteArray tmpdir_;
    int rowLimit_;
    TXlsSaveNotes& notes_;
    lxw_format* dateTime_;
    lxw_format* date_;
    // Row 0 of the first sheet (cleaned) and the column widths, for the
    // sheets its rows go on in.
    std::vector<std::pair<lxw_col_t, QByteArray>> header_;
    std::vector<std::pair<lxw_col_t, double>> widths_;
};

struct WorkbookCloser {
    void operator()(lxw_workbook* book) const {
        if (book)
            workbook_close(book);
    }
};

} // namespace

TXlsWriter::TXlsWriter(int rowLimit) : rowLimit_(std::clamp(rowLimit, 2, kMaxRows)) {}
TXlsWriter::~TXlsWriter() = default;

TXlsSaveNotes TXlsWriter::Save(const std::function<void(TXlsSheet& firstSheet)>& fill) {
    TAtomicFile output(FileName);
    const QByteArray path = QFile::encodeName(output.WritePath());
    // Constant memory: each row goes to a temporary file as soon as the next
    // one starts, so a sheet of any size costs the same memory. The
    // temporary files go beside the target, where there is room for it.
    const QByteArray tmpdir = QFile::encodeName(QFileInfo(output.WritePath()).absolutePath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(tmpdir.constData());
    std::unique_ptr<lxw_workbook, WorkbookCloser> book(workbook_new_opt(path.constData(), &options));
    if (!book)
        throw Exception(QStringLiteral("Cannot write %1").arg(FileName));
    lxw_worksheet* first = addSheet(book.get(), firstSheetName_, FileName, tmpdir);
    TXlsSaveNotes notes;
    LxwSheet sheet(book.get(), first, firstSheetName_, FileName, tmpdir, rowLimit_, notes);
    fill(sheet);
    // The empty sheets keep the names they were given when added, whatever
    // sheets the rows needed.
    for (int i = 0; i < emptySheets_; ++i)
        addSheet(book.get(), QStringLiteral("Sheet%1").arg(i + 2), FileName, tmpdir);
    const lxw_error closed = workbook_close(book.release());
    if (closed != LXW_NO_ERROR)
        fail(FileName, closed);
    output.Commit();
    return notes;
}

} // namespace vorna
