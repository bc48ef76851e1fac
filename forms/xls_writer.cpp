#include "forms/xls_writer.h"

#include "platform/core/atomic_file.h"
#include "platform/core/exception.h"

#include <QFile>
#include <QFileInfo>
#include <xlsxwriter.h>

namespace vorna {

TXlsSheet::~TXlsSheet() = default;

namespace {

[[noreturn]] void fail(const QString& file, lxw_error error) {
    throw Exception(QStringLiteral("Cannot write %1: %2").arg(file, QString::fromUtf8(lxw_strerror(error))));
}

class LxwSheet final : public TXlsSheet {
public:
    LxwSheet(lxw_workbook* book, lxw_worksheet* sheet, QString file)
        : sheet_(sheet), file_(std::move(file)) {
        dateTime_ = workbook_add_format(book);
        format_set_num_format(dateTime_, "dd/mm/yyyy hh:mm");
        date_ = workbook_add_format(book);
        format_set_num_format(date_, "dd/mm/yyyy");
    }

    void WriteText(int row, int col, const QString& text) override {
        if (text.isEmpty())
            return;  // an empty text is an empty cell
        WriteText(row, col, text.toUtf8());
    }
    void WriteText(int row, int col, const QByteArray& utf8) override {
        if (utf8.isEmpty())
            return;
        check(worksheet_write_string(sheet_, row, static_cast<lxw_col_t>(col), utf8.constData(), nullptr));
    }
    void WriteNumber(int row, int col, double value) override {
        check(worksheet_write_number(sheet_, row, static_cast<lxw_col_t>(col), value, nullptr));
    }
    void WriteInteger(int row, int col, qint64 value) override {
        check(worksheet_write_number(sheet_, row, static_cast<lxw_col_t>(col), static_cast<double>(value), nullptr));
    }
    void WriteDateTime(int row, int col, const QDate& d, const QTime& time, bool dateOnly) override {
        lxw_format* format = dateOnly ? date_ : dateTime_;
        const QTime t = time.isValid() ? time : QTime(0, 0);
        if (!d.isValid() || d.year() < 1900) {
            // Before the spreadsheet's first day (a time of day is day 0):
            // the serial number itself.
            const double days = d.isValid() ? static_cast<double>(QDate(1899, 12, 30).daysTo(d)) : 0.0;
            const double serial = days + (d.isValid() ? t.msecsSinceStartOfDay() / 86400000.0 : 0.0);
            check(worksheet_write_number(sheet_, row, static_cast<lxw_col_t>(col), serial, format));
            return;
        }
        lxw_datetime dt{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
        check(worksheet_write_datetime(sheet_, row, static_cast<lxw_col_t>(col), &dt, format));
    }
    void SetColumnWidth(int col, double width) override {
        const auto c = static_cast<lxw_col_t>(col);
        check(worksheet_set_column(sheet_, c, c, width, nullptr));
    }

private:
    void check(lxw_error error) const {
        // Past the sheet's last row or column the cell is refused; anything
        // else is a real failure.
        if (error != LXW_NO_ERROR)
            fail(file_, error);
    }

    lxw_worksheet* sheet_;
    QString file_;
    lxw_format* dateTime_;
    lxw_format* date_;
};

struct WorkbookCloser {
    void operator()(lxw_workbook* book) const {
        if (book)
            workbook_close(book);
    }
};

} // namespace

TXlsWriter::TXlsWriter() = default;
TXlsWriter::~TXlsWriter() = default;

void TXlsWriter::Save(const std::function<void(TXlsSheet& firstSheet)>& fill) {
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
    const QByteArray firstName = firstSheetName_.toUtf8();
    lxw_worksheet* first = workbook_add_worksheet(book.get(), firstName.constData());
    if (!first)
        throw Exception(QStringLiteral("Cannot write %1: invalid sheet name \"%2\"").arg(FileName, firstSheetName_));
    LxwSheet sheet(book.get(), first, FileName);
    fill(sheet);
    for (int i = 0; i < emptySheets_; ++i) {
        if (!workbook_add_worksheet(book.get(), nullptr))
            throw Exception(QStringLiteral("Cannot write %1: too many sheets").arg(FileName));
    }
    const lxw_error closed = workbook_close(book.release());
    if (closed != LXW_NO_ERROR)
        fail(FileName, closed);
    output.Commit();
}

} // namespace vorna
