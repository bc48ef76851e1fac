#pragma once

#include <QDateTime>
#include <QString>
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
    // `dateOnly`); an invalid date is written as day 0.
    virtual void WriteDateTime(int row, int col, const QDate& date, const QTime& time, bool dateOnly) = 0;
    // Gives the column an entry of its own, `width` characters wide.
    virtual void SetColumnWidth(int col, double width) = 0;
};

// The print form's spreadsheet writer (xlsx, on libxlsxwriter). The
// workbook it keeps between saves is a first sheet, filled anew by every
// save, and the empty sheets added since the writer was made; each save
// writes the whole workbook to FileName, replacing the file whole or not at
// all.
class TXlsWriter {
public:
    TXlsWriter();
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

    // Writes the workbook to FileName: `fill` writes the first sheet, the
    // empty sheets follow. Throws vorna::Exception when the file cannot be
    // written (the target is then left as it was).
    void Save(const std::function<void(TXlsSheet& firstSheet)>& fill);

private:
    QString firstSheetName_ = QStringLiteral("Sheet1");
    int emptySheets_ = 0;
};

} // namespace vorna
