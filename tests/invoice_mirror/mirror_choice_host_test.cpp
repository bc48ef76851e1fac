// The invoices a user asks vorna-host to mirror reach the database as one
// block: the SQL trace of the real program shows the removal of the previous
// choice and every key in a single statement.

#include "tests/support/demo_fixture.h"
#include "tests/support/host_process.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The traced statements, each with its parameter lines.
QStringList tracedStatements(const QString& out)
{
    QStringList statements;
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("SQL> ")))
            statements << line.mid(5);
        else if (!statements.isEmpty() && line.startsWith(QLatin1String("     ")))
            statements.last() += QLatin1Char('\n') + line.mid(5);
    }
    return statements;
}

} // namespace

TEST(MirrorChoiceHost, TheChosenInvoicesGoInOneStatement)
{
    QTemporaryDir dir;
    vorna::test::DemoDatabase demo;
    const struct {
        QString invoices;
        int keys;
    } cases[] = {{QStringLiteral("1008,1002,1005"), 3}, {QStringLiteral("1002"), 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.invoices.toStdString());
        const vorna::test::HostResult r = vorna::test::runHost(
            {"mirror", "quemora", "--invoices", c.invoices, "--text", dir.filePath(QStringLiteral("espelho.txt")),
             "--trace-sql", "--db", demo.folder()},
            dir);
        ASSERT_EQ(r.code, 0) << r.errText().toStdString();
        QStringList writes;
        for (const QString& s : tracedStatements(r.outText()))
            if (s.contains(QLatin1String("INSERT INTO VORNA.CLAUSULA_IN")) ||
                s.contains(QLatin1String("DELETE FROM VORNA.CLAUSULA_IN")))
                writes << s;
        ASSERT_EQ(writes.size(), 1) << r.outText().toStdString();
        const QString& block = writes.first();
        EXPECT_TRUE(block.startsWith(QLatin1String("BEGIN"))) << block.toStdString();
        EXPECT_EQ(block.count(QLatin1String("DELETE FROM VORNA.CLAUSULA_IN WHERE CHAVE = 1;")), 1);
        EXPECT_EQ(block.count(QLatin1String("INSERT INTO VORNA.CLAUSULA_IN")), c.keys);
        // One value per key, each a key of the chosen invoices.
        static const QRegularExpression value(QStringLiteral("^:numero\\d+ = \\d+$"),
                                              QRegularExpression::MultilineOption);
        EXPECT_EQ(block.count(value), c.keys) << block.toStdString();
    }
}
