#pragma once

#include <QTemporaryDir>
#include <QString>

namespace vorna::test {

// A small database folder with two schemas, for the data-access layer's own
// tests (the demo database has its own).
class TestDatabase {
public:
    TestDatabase();
    QString folder() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

} // namespace vorna::test
