#pragma once

#include "data/data_module_library.h"
#include "library/library.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "tests/support/demo_fixture.h"

#include <gtest/gtest.h>

namespace vorna::test {

// The library loaded in this process on a fresh demo database, with the
// host's connection open; LibExit and unload afterwards.
class LibraryTest : public testing::Test {
protected:
    LibraryTest() : LibraryTest(false) {}
    // `throughOdbc`: the host's connection goes through the ODBC driver.
    explicit LibraryTest(bool throughOdbc) : conn(demo.folder(), throughOdbc) {
        qputenv("VORNA_ROLE_PASSWORD", DemoDatabase::rolePassword().toUtf8());
        library::Load();
    }
    ~LibraryTest() override {
        library::LibExit();
        library::Unload();
        library::SetLocalClock({});
    }

    // Runs a statement on the host's own connection (as the host would).
    void hostExec(const QString& sql) {
        handle()->execute(sql, {});
    }
    QStringList hostRows(const QString& sql) {
        auto cursor = handle()->execute(sql, {});
        TRowBuffer rows(cursor->columnCount());
        QStringList out;
        while (cursor->fetch(rows)) {
        }
        for (int r = 0; r < rows.rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < rows.columns(); ++c)
                cells << rows.value(r, c).toString();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    void handoffRow(const QString& name, const QString& value, double order) {
        handle()->execute(QStringLiteral("insert into vorna.vorna_session (name, c_value, n_value) values (:n, :v, :o)"),
                          {TBoundParam{"n", TFieldType::ftString, name}, TBoundParam{"v", TFieldType::ftString, value},
                           TBoundParam{"o", TFieldType::ftFloat, order}});
    }
    TDbHandle handle() const { return conn.handle(); }
    TDatabase& database1() { return *DataModule_Library->Database1; }
    QStringList params() { return database1().Params().lines(); }

    DemoDatabase demo;
    DemoConnection conn;
};

} // namespace vorna::test
