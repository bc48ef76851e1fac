#pragma once

#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "tests/support/demo_fixture.h"

#include <QStringList>
#include <QVariant>
#include <gtest/gtest.h>
#include <memory>

namespace vorna::test {

// The report's filters, as the filter window passes them: the company and
// the warehouse as numbers, the seven table texts trimmed.
struct Ven119Filters {
    double company = 1;
    double warehouse = 0;
    QStringList tables = QStringList(7, QString());
};

// A demo database of the test's own (a test may add rows to it), a session
// with the server routines and the database "Data_Base" connected as DEMO.
class Ven119Test : public testing::Test {
protected:
    Ven119Test();
    ~Ven119Test() override;

    // The report's statement with `filters`, opened.
    std::unique_ptr<TQuery> report(const Ven119Filters& filters);
    // Any other statement on the same database, not yet opened.
    std::unique_ptr<TQuery> query(const QString& sql);
    void exec(const QString& sql);
    QVariant scalar(const QString& sql);

    DemoDatabase demo;
    TSession session{QStringLiteral("ven119-test")};
    TDatabase db{nullptr, &session};
};

// Seven table texts with `number` in the places given (counted from 1).
QStringList tablesAt(std::initializer_list<std::pair<int, QString>> places);

} // namespace vorna::test
