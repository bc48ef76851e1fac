#pragma once

#include <QString>
#include <QVariant>
#include <initializer_list>

struct sqlite3;
struct sqlite3_stmt;

namespace vorna::demo {

// A prepared statement on a raw SQLite connection, for the seed and the
// server routines, which work below the Oracle dialect adapter. Failures
// raise vorna::EDatabaseError with SQLite's message.
class TNativeStatement {
public:
    TNativeStatement(sqlite3* db, const QString& sql);
    ~TNativeStatement();
    TNativeStatement(const TNativeStatement&) = delete;
    TNativeStatement& operator=(const TNativeStatement&) = delete;

    // Binds by position (from 1). Integers that are whole numbers are bound
    // as integers; QByteArray binds a blob, a null variant NULL.
    void bind(int index, const QVariant& value);
    // True when a row is ready.
    bool step();
    void reset();
    // Binds the values in order, runs the statement to its end and resets it.
    void exec(std::initializer_list<QVariant> values);

    QVariant value(int column) const;
    bool isNull(int column) const;
    // The engine's statement, for what the calls above do not offer.
    sqlite3_stmt* native() const { return stmt_; }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// Runs a script of plain SQLite statements.
void execNativeScript(sqlite3* db, const QString& sql);

} // namespace vorna::demo
