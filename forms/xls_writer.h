#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace vorna {

// One worksheet being written: cells go in row by row (a row's cells in
// any order, rows in ascending order), so a sheet of any size streams to
// the file without being held in memory.
class TXlsSheet {
public:
    virtual ~TXlsSheet();
    virtual void WriteText(int row, int col, const QString& text) = 0;
    virtual void WriteText(int row, int col, const QByteArray& utf8) = 0;
    virtual void WriteNumber(int row, int col, double value) = 0;
    virtual void WriteInteger(int row, int col, qint64 value) = 0;
    // A date-time cell shown as "dd/mm/yyyy hh:mm" (or "dd/mm/yyyy" when
    // `dateOnly`); an invalid date is written as day 0. A date the
    // spreadsheet's calendar cannot hold (before 01/01/1900, after
    // 31/12/9999) is written as a text cell showing the same.
    virtual void WriteDateTime(int row, int col, const QDate& date, const QTime& time, bool dateOnly) = 0;
    // Gives the column an entry of its own, `width` characters wide.
    virtual void SetColumnWidth(int col, double width) = 0;
};

// What a save had to change so the workbook holds the rows: every text cell
// is text a spreadsheet can hold, so texts were mended where they could not
// be written as they came.
struct TXlsSaveNotes {
    // Texts longer than a cell holds (32,767 characters), cut there.
    int cutCells = 0;
    // The first cut cell's reference ("B7", "'Relatório 2'!B7").
    QString firstCutCell;
    // Bytes that were no UTF-8 (or halves of a surrogate pair), each written
    // as U+FFFD.
    int replacedChars = 0;
    // Characters a workbook cannot hold (NUL and the other control
    // characters but tab and line breaks, U+FFFE, U+FFFF), left out.
    int droppedChars = 0;
    // The rows a sheet holds; the sheets the first sheet's rows went on in
    // beyond them, in order (each starts with the first sheet's header row).
    int rowLimit = 0;
    QStringList continuationSheets;

    bool Any() const {
        return cutCells > 0 || replacedChars > 0 || droppedChars > 0 || !continuationSheets.isEmpty();
    }
};

// The print form's spreadsheet writer (xlsx, on libxlsxwriter). The
// workbook it keeps between saves is a first sheet, filled anew by every
// save, and the empty sheets added since the writer was made; each save
// writes the whole workbook to FileName, replacing the file whole or not at
// all. Rows of the first sheet beyond the rows a sheet holds go on in
// sheets of their own right after it, named as the first with a number
// ("Relatório 2"), each repeating the first sheet's row 0.
class TXlsWriter {
public:
    // The rows a worksheet holds.
    static constexpr int kMaxRows = 1048576;
    // The characters (UTF-16 code units) a cell's text holds.
    static constexpr int kMaxCellChars = 32767;

    // `rowLimit` (at least 2): the rows a sheet holds; the format's own
    // limit unless a test wants the split without writing a million rows.
    explicit TXlsWriter(int rowLimit = kMaxRows);
    ~TXlsWriter();
    TXlsWriter(const TXlsWriter&) = delete;
    TXlsWriter& operator=(const TXlsWriter&) = delete;

    QString FileName;

    // The first sheet's name ("Sheet1" until renamed).
    QString FirstSheetName() const { return firstSheetName_; }
    void setFirstSheetName(const QString& name) { firstSheetName_ = name; }
    // Appends an empty sheet with the writer's default name ("SheetN").
    void AddSheet() { ++emptySheets_; }
    int SheetCount() const { return 1 + emptySheets_; }

    // Writes the workbook to FileName: `fill` writes the first sheet (and
    // the sheets its rows go on in), the empty sheets follow. Returns what
    // had to be mended. Throws vorna::Exception when the file cannot be
    // written (the target is then left as it was).
    TXlsSaveNotes Save(const std::function<void(TXlsSheet& firstSheet)>& fill);

private:
    int rowLimit_;
    QString firstSheetName_ = QStringLiteral("Sheet1");
    int emptySheets_ = 0;
};

} // namespace vorna
