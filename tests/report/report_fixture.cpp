/*
 * Sets up report test data and inspects generated pages. ReportData writes a fresh SQLite file
 * into its own temporary folder, creates and fills the tables there with a raw handle, then opens
 * the same folder through its session as "Data_Base". The queries it hands out are bound to that
 * session. The free functions read a finished TppPage: its text commands in reading order, the
 * commands with a given text, or a painted image of it. pdfPageCount counts the page objects in a
 * written file.
 */
#include "report_fixture.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <algorithm>
#include <stdexcept>

namespace vorna::test {

namespace {

// Runs every statement in `sql`. The error text is copied before sqlite3_free releases it, because
// the exception is thrown only after the free.
void exec(sqlite3* db, const std::string& sql)
{
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    const std::string msg = err ? err : "";
    sqlite3_free(err);
    if (rc != SQLITE_OK)
        throw std::runtime_error(msg);
}

} // namespace

ReportData::ReportData(int rows)
{
    sqlite3* db = nullptr;
    // The file goes into the temporary folder, and that folder is what the session's connection is
    // given later as SERVER NAME.
    if (sqlite3_open(QDir(dir_.path()).filePath(QStringLiteral("VORNA.db")).toUtf8().constData(), &db)
        != SQLITE_OK)
        throw std::runtime_error("cannot create the test database");
    exec(db, R"(
        CREATE TABLE PRODUTO (CODIGO INTEGER, DESCRICAO VARCHAR2(60), PRECO NUMBER(15,4), DATA DATE);
        CREATE TABLE TEXTO (ID INTEGER, CURTO VARCHAR2(20), LONGO CLOB);
    )");
    // The recursive CTE always yields x = 1 even when `rows` is 0, so the insert is skipped then.
    // Row x = 2 gives 'Produto 002', price -2469.13578 and date '2026-03-03' (2 % 28 + 1). Row 14
    // gives a null price.
    if (rows > 0)
        exec(db, "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < "
                 + std::to_string(rows) + R"()
        INSERT INTO PRODUTO SELECT x, 'Produto ' || substr('000' || x, -3),
            CASE WHEN x % 7 = 0 THEN NULL ELSE (x * 1234.56789) * (CASE WHEN x % 2 = 0 THEN -1 ELSE 1 END) END,
            '2026-03-' || substr('0' || (x % 28 + 1), -2)
        FROM c;)");
    // The raw handle is closed before the session opens its own connection to the same file.
    sqlite3_close(db);
    const TDbHandle handle = session_.openConnection(
        QStringLiteral("SQLITE"),
        TStrings{QStringLiteral("SERVER NAME=") + dir_.path(), QStringLiteral("USER NAME=vorna")});
    database_.setDatabaseName(QStringLiteral("Data_Base"));
    database_.setHandle(handle);
}

ReportData::~ReportData() = default;

// The query is returned unopened and keeps a pointer to session_, so it must not outlive this
// ReportData.
std::unique_ptr<TQuery> ReportData::query(const QString& sql)
{
    auto q = std::make_unique<TQuery>(nullptr, &session_);
    q->setDatabaseName(QStringLiteral("Data_Base"));
    q->SQL().Add(sql);
    return q;
}

// Binds all three parameters by name and executes at once; nothing is kept open afterwards.
void ReportData::addText(int id, const QString& shortText, const QString& longText)
{
    auto q = query(QStringLiteral("insert into texto (id, curto, longo) values (:ID, :CURTO, :LONGO)"));
    q->ParamByName(QStringLiteral("ID")).setAsInteger(id);
    q->ParamByName(QStringLiteral("CURTO")).setAsString(shortText);
    q->ParamByName(QStringLiteral("LONGO")).setAsString(longText);
    q->ExecSQL();
}

QStringList pageTexts(const TppPage& page)
{
    std::vector<TppDrawText> texts;
    for (const TppDrawCommand& c : page.commands) {
        if (const auto* t = std::get_if<TppDrawText>(&c))
            texts.push_back(*t);
    }
    // Tops within 0.01 mm of each other count as one line, ordered left to right. For example,
    // 30.5 and 30.505 are on the same line. The stable sort keeps drawing order for texts at the
    // same spot.
    std::stable_sort(texts.begin(), texts.end(), [](const TppDrawText& a, const TppDrawText& b) {
        if (std::abs(a.rect.top() - b.rect.top()) > 0.01)
            return a.rect.top() < b.rect.top();
        return a.rect.left() < b.rect.left();
    });
    QStringList out;
    for (const TppDrawText& t : texts)
        out << t.text;
    return out;
}

std::vector<TppDrawText> textsEqual(const TppPage& page, const QString& text)
{
    std::vector<TppDrawText> out;
    for (const TppDrawCommand& c : page.commands) {
        if (const auto* t = std::get_if<TppDrawText>(&c); t && t->text == text)
            out.push_back(*t);
    }
    return out;
}

QImage renderPage(const TppPage& page, double pxPerMm)
{
    // Size is millimetres times pxPerMm, truncated. A4 at 10 px/mm is 2100 × 2970 px, and its
    // 10000 dots per metre make the image report 254 dpi.
    QImage image(static_cast<int>(page.paperSize.width() * pxPerMm),
                 static_cast<int>(page.paperSize.height() * pxPerMm), QImage::Format_RGB32);
    image.setDotsPerMeterX(static_cast<int>(pxPerMm * 1000));
    image.setDotsPerMeterY(static_cast<int>(pxPerMm * 1000));
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintPage(page, painter, pxPerMm);
    return image;
}

int pdfPageCount(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QString text = QString::fromLatin1(file.readAll());
    // Reading the bytes as Latin-1 maps each byte to one character, so binary streams cannot fail
    // to decode. The lookahead skips the /Pages tree node. The function returns -1 when the file
    // cannot be opened.
    return static_cast<int>(text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?![s\\w])"))));
}

} // namespace vorna::test
