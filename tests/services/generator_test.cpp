/*
 * Runs the table-to-code generator as a separate Python process on small tables written into a
 * temporary directory. It then checks the exit code, the error text and the files left under
 * out/services/gen. The tests cover the files written for a valid table, eight broken tables that
 * must each stop with exit code 1 and a file:line message, and a record that asks to keep table
 * order.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The result of one run: the exit code, the standard error decoded as UTF-8, and the sorted names
// of the generated files.
struct GenRun {
    int exitCode;
    QString err;
    QStringList files;
};

// Runs the generator on one table and lists what it wrote.
GenRun generate(const QByteArray& table)
{
    // The directory is removed when generate returns, so only the file names are handed back.
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("t.vdc")));
    f.open(QIODevice::WriteOnly);
    f.write(table);
    f.close();
    QProcess p;
    // The macros name the interpreter and the generator script. The output goes to out inside the
    // temporary directory.
    p.start(QStringLiteral(VORNA_PYTHON),
            {QStringLiteral(VORNA_VDCGEN), QStringLiteral("--out"), dir.filePath(QStringLiteral("out")), f.fileName()});
    // Waits up to sixty seconds before the exit code and the error output are read.
    p.waitForFinished(60000);
    GenRun r{p.exitCode(), QString::fromUtf8(p.readAllStandardError()), {}};
    // Lists files only, sorted by name, so the comparison does not depend on directory order.
    r.files = QDir(dir.filePath(QStringLiteral("out/services/gen"))).entryList(QDir::Files, QDir::Name);
    return r;
}

TEST(Generator, WritesOnePairPerNamespaceAndOneFilePerContract)
{
    const GenRun r = generate("namespace Embarcador.Pessoas\n"
                           "record Pessoa\n"
                           "  member CPF string opt,nil\n"
                           "  member Enderecos list:Endereco opt,nil\n"
                           "record Endereco\n"
                           "  member CEP string opt,nil  # comment\n"
                           "interface IX namespace=service encoding=utf-8 soapaction={namespace}IX/%operationName% "
                           "options=ioDocument methodinfo=yes\n"
                           "  declares Pessoa\n  declares Endereco\n"
                           "  operation Buscar Pessoa\n    param cpf string nil\n");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // One header and source pair for the namespace, one source for the IX contract, and the shared
    // contracts.h and forward.h.
    EXPECT_EQ(r.files, QStringList({"contract_ix.cpp", "contracts.h", "embarcador_pessoas.cpp", "embarcador_pessoas.h",
                                    "forward.h"}));
}

// Mistakes in a table stop the build with the file, the line and the reason.
TEST(Generator, RefusesInconsistentTables)
{
    struct Case {
        const char* what;
        QByteArray table;
        const char* error;
    } cases[] = {
        {"members out of ordinal order",
         "namespace N\nrecord R\n  member Chave string opt\n  member CTeAnulacao string opt\n",
         "t.vdc:2: members of R are not in ordinal order"},
        {"unknown type", "namespace N\nrecord R\n  member A Nada opt\n", "t.vdc:3: unknown type Nada"},
        {"name in two namespaces",
         "namespace A\nrecord X\nnamespace B\nrecord X\nnamespace C\nrecord R\n  member Y X opt\n",
         "t.vdc:7: X exists in A, B; write NAME@NAMESPACE"},
        {"bad occurrence", "namespace N\nrecord R\n  member A string optional\n", "t.vdc:3: occurrence 'optional'"},
        {"duplicate type", "namespace N\nenum E\n  value A\nenum E\n  value B\n", "t.vdc:4: E@N already defined"},
        {"type not declared by the contract",
         "namespace N\nrecord R\ninterface I namespace=service encoding=utf-8 soapaction=x options=none "
         "methodinfo=no\n  operation Op R\n",
         "t.vdc:4: I uses R@N, which I does not declare"},
        {"keyword as a name", "namespace N\nenum E\n  value class\n", "t.vdc:3: 'class' is not usable"},
        {"unknown line", "namespace N\nrecrod R\n", "t.vdc:2: unknown line 'recrod'"},
    };
    for (const Case& c : cases) {
        const GenRun r = generate(c.table);
        EXPECT_EQ(r.exitCode, 1) << c.what;
        // Only contains the expected message, so other diagnostics on standard error do not fail
        // the case.
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.error))) << c.what << ": " << r.err.toStdString();
    }
}

TEST(Generator, BookingFamilyKeepsTableOrder)
{
    // order=table lets Zeta precede Alfa, which the ordinal check would otherwise refuse.
    const GenRun r = generate("namespace N\nrecord Booking order=table\n  member Zeta string req\n  member Alfa string req\n");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
}

} // namespace
