#pragma once

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

struct sqlite3;

namespace catalogue_test {

// Products in the catalogue the suite builds once: enough that every table
// has credits and large lots, few enough to build in a moment.
constexpr int kProducts = 3000;

// The demo database with a catalogue of kProducts, built once per suite in
// a temporary folder.
class CatalogueTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    static QString folder();
    static QString rolePassword();
};

// A raw SQLite connection for looking at what was written, below the
// data-access layer: either a demo folder with every schema attached under
// its name, or one schema file as "main".
class RawDatabase {
public:
    enum Kind { Folder, SingleFile };
    explicit RawDatabase(const QString& path, Kind kind = Folder);
    ~RawDatabase();
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    void exec(const QString& sql);
    // The first column of the first row; a failure to prepare or step is
    // a test failure (and gives -1 or an empty text).
    qint64 integer(const QString& sql);
    QString text(const QString& sql);
    QStringList column(const QString& sql);

private:
    sqlite3* db_ = nullptr;
};

} // namespace catalogue_test
