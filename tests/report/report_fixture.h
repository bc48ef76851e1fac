#pragma once

#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "platform/report/report_page.h"

#include <QImage>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>

namespace vorna::test {

// A database with a product table of `rows` rows (CODIGO 1..rows, a price
// that alternates sign and a null every seventh row) and a table of long
// texts, opened in a private session as "Data_Base".
class ReportData {
public:
    explicit ReportData(int rows = 100);
    ~ReportData();

    std::unique_ptr<TQuery> query(const QString& sql);
    void addText(int id, const QString& shortText, const QString& longText);
    QString folder() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    TSession session_{QStringLiteral("ReportTest")};
    TDatabase database_{nullptr, &session_};
};

// The texts of a generated page, top to bottom, left to right.
QStringList pageTexts(const TppPage& page);
// The text commands whose text is exactly `text`.
std::vector<TppDrawText> textsEqual(const TppPage& page, const QString& text);

// One page painted on white paper at `pxPerMm`.
QImage renderPage(const TppPage& page, double pxPerMm);

// Pages in a PDF file, counted from its page objects.
int pdfPageCount(const QString& path);

} // namespace vorna::test
