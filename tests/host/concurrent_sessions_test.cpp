// Hosts at work on one demo database at the same time: each prints the
// invoices it chose and hands over its own session rows, never another's.

#include "tests/support/host_process.h"
#include "tests/support/schema_lock.h"

#include "platform/db/query.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <tuple>

using vorna::test::HostResult;

namespace {

QString fileText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The first column of every row on a connection, joined with blanks.
QString column(vorna::TDbHandle h, const QString& sql) {
    auto cursor = h->execute(sql, {});
    vorna::TRowBuffer rows(cursor->columnCount());
    while (cursor->fetch(rows)) {
    }
    QStringList values;
    for (int r = 0; r < rows.rows(); ++r)
        values << rows.value(r, 0).toString();
    return values.join(QLatin1Char(' '));
}

// Every file of the folder with a digest of its bytes.
QStringList folderState(const QString& folder) {
    QStringList state;
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
        QFile f(QDir(folder).filePath(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        state << name + QLatin1Char(' ')
                     + QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
    }
    return state;
}

QStringList mirrorArgs(const QString& folder, const char* invoice, const QString& text) {
    return {QStringLiteral("mirror"), QStringLiteral("quemora"), QStringLiteral("--invoices"), QString::fromUtf8(invoice),
            QStringLiteral("--text"), text, QStringLiteral("--db"), folder};
}

} // namespace

// Another host holds its connection open with its choice and its handoff
// rows written, while vorna-host prints: the print shows only vorna-host's
// invoice, and the other host's rows are still there, untouched, after it.
TEST(ConcurrentSessions, AHostAtWorkKeepsItsRowsWhileAnotherPrints) {
    vorna::test::DemoDatabase demo;
    QTemporaryDir out;
    vorna::test::DemoConnection other(demo.folder());
    const struct {
        const char* write;  // on the other host's connection
        const char* read;
        const char* value;
    } rows[] = {
        {"INSERT INTO VORNA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, 1)",
         "SELECT NUMERO FROM VORNA.CLAUSULA_IN WHERE CHAVE = 1", "1"},
        {"insert into vorna.vorna_session (name, c_value, n_value) values ('*BDE*LANGUAGE', '3', 0)",
         "select c_value from vorna.vorna_session where name like '*BDE*%'", "3"},
    };
    for (const auto& r : rows)
        other.handle()->execute(QString::fromUtf8(r.write), {});

    const QString text = out.filePath(QStringLiteral("1002.txt"));
    const HostResult r = vorna::test::runHost(mirrorArgs(demo.folder(), "1002", text), out);
    ASSERT_EQ(r.code, 0) << r.errText().toStdString();
    const QString printed = fileText(text);
    EXPECT_TRUE(printed.contains(QStringLiteral("001002")));
    EXPECT_FALSE(printed.contains(QStringLiteral("001001")));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.write);
        EXPECT_EQ(column(other.handle(), QString::fromUtf8(row.read)), QString::fromUtf8(row.value));
    }
}

// Two vorna-host processes print at the same time, each its own invoices.
TEST(ConcurrentSessions, TwoHostsPrintingAtOnceEachPrintTheirOwnInvoices) {
    vorna::test::DemoDatabase demo;
    QTemporaryDir out;
    const struct {
        const char* first;
        const char* second;
    } pairs[] = {
        {"1001", "1003"},
        {"5001", "1004"},
    };
    for (const auto& p : pairs) {
        SCOPED_TRACE(std::string(p.first) + " and " + p.second);
        const QString a = out.filePath(QString::fromUtf8(p.first) + QStringLiteral(".txt"));
        const QString b = out.filePath(QString::fromUtf8(p.second) + QStringLiteral(".txt"));
        QProcess first;
        QProcess second;
        vorna::test::startHost(first, mirrorArgs(demo.folder(), p.first, a), out);
        vorna::test::startHost(second, mirrorArgs(demo.folder(), p.second, b), out);
        const HostResult ra = vorna::test::finishHost(first);
        const HostResult rb = vorna::test::finishHost(second);
        ASSERT_EQ(ra.code, 0) << ra.errText().toStdString();
        ASSERT_EQ(rb.code, 0) << rb.errText().toStdString();
        for (const auto& [file, mine, theirs] : {std::tuple{a, p.first, p.second}, std::tuple{b, p.second, p.first}}) {
            const QString printed = fileText(file);
            EXPECT_TRUE(printed.contains(QStringLiteral("00") + QString::fromUtf8(mine))) << file.toStdString();
            EXPECT_FALSE(printed.contains(QStringLiteral("00") + QString::fromUtf8(theirs))) << file.toStdString();
        }
    }
}

// Another program keeps one schema file locked: every command that reaches
// the database waits the busy timeout, then says the database is in use and
// to try again, and neither calls it broken nor offers to re-create it, nor
// touches it. Once the lock is gone the same command works.
TEST(ConcurrentSessions, ADatabaseAnotherProgramKeepsLockedIsInUseNotBroken) {
    vorna::test::DemoDatabase demo;
    QTemporaryDir out;
    const QStringList before = folderState(demo.folder());
    const QStringList sql{QStringLiteral("sql"), QStringLiteral("select 1 from dual"), QStringLiteral("--db"),
                          demo.folder()};
    const QStringList commands[] = {
        sql,
        {QStringLiteral("init"), QStringLiteral("--db"), demo.folder()},
        {QStringLiteral("init"), QStringLiteral("--force"), QStringLiteral("--db"), demo.folder()},
    };
    {
        vorna::test::SchemaFileLock lock(QDir(demo.folder()).filePath(QStringLiteral("VORNA_VEN.db")));
        ASSERT_TRUE(lock.held());
        for (const QStringList& args : commands) {
            SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
            const HostResult r = vorna::test::runHost(args, out);
            const QString said = r.outText() + r.errText();
            EXPECT_NE(r.code, 0) << said.toStdString();
            EXPECT_TRUE(said.contains(QStringLiteral("em uso por outro programa"))) << said.toStdString();
            EXPECT_TRUE(said.contains(QStringLiteral("VORNA_VEN.db"))) << said.toStdString();
            EXPECT_TRUE(said.contains(QStringLiteral("Tente de novo"))) << said.toStdString();
            for (const char* wrong : {"não está inteiro", "--force", "already exists", "Já existe"})
                EXPECT_FALSE(said.contains(QString::fromUtf8(wrong))) << said.toStdString();
        }
        lock.release();
    }
    EXPECT_EQ(folderState(demo.folder()), before);

    const HostResult r = vorna::test::runHost(sql, out);
    ASSERT_EQ(r.code, 0) << r.errText().toStdString();
    EXPECT_TRUE(r.outText().contains(QLatin1Char('1'))) << r.outText().toStdString();
    EXPECT_TRUE(r.errText().isEmpty()) << r.errText().toStdString();
}
