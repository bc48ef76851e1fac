/*
 * Sets up and drives the invoice-mirror tests. SetUp builds a fresh demo database, opens a
 * connection to it, and puts the "Data_Base" database on that connection's handle. It then selects
 * company 1 and creates the host form, whose printer previews into the recording presenter. print
 * chooses invoices through the form, runs a layout's routine on the form's reference and returns
 * the printer's document. textAt and lineTexts look texts up on a page, and expectGolden compares
 * a page dump with a stored file or rewrites it.
 */
#include "tests/invoice_mirror/mirror_fixture.h"

#include "platform/textprint/text_dump.h"
#include "printing/invoice_mirror/mirror_layouts.h"

#include <QFile>

namespace vorna::test {

void MirrorTest::SetUp()
{
    // The order matters: the connection needs the demo's folder, the database needs the
    // connection's handle, and setCompany runs SQL through "Data_Base".
    db = std::make_unique<DemoDatabase>();
    connection = std::make_unique<DemoConnection>(db->folder());
    database = std::make_unique<TDatabase>();
    database->setDatabaseName(QStringLiteral("Data_Base"));
    database->setHandle(connection->handle());
    setCompany(1);
    hostForm = std::make_unique<host::EspelhoNotaSaidaForm>(QStringLiteral("Data_Base"));
    printer().OpcoesPreview().Preview = true;
    printer().setPreviewPresenter(&presenter);
}

// Torn down in reverse order of SetUp, so the form goes before the database and connection it
// reads through.
void MirrorTest::TearDown()
{
    hostForm.reset();
    database.reset();
    connection.reset();
    db.reset();
}

void MirrorTest::exec(const QString& sql)
{
    TQuery q;
    q.setDatabaseName(QStringLiteral("Data_Base"));
    q.SQL().Add(sql);
    q.ExecSQL();
}

void MirrorTest::setCompany(double company)
{
    // The double goes in through arg, so a company of 3 becomes "SET_EMPRESA(3)".
    exec(QStringLiteral("BEGIN VORNA.PKG_VORNA.SET_EMPRESA(%1); END;").arg(company));
}

void MirrorTest::choose(const QList<int>& numbers)
{
    QList<int> unknown;
    const QList<double> keys = hostForm->findInvoices(numbers, unknown);
    // first() is only evaluated when the assertion fails, so unknown is not empty then.
    ASSERT_TRUE(unknown.isEmpty()) << "unknown invoice " << unknown.first();
    hostForm->choose(keys);
}

const TTextDocument& MirrorTest::printQuemora(const QList<int>& numbers)
{
    return print(ImprimeEspelhoQuemora, numbers);
}

const TTextDocument& DarnwickTest::printDarnwick(const QList<int>& numbers)
{
    return print(ImprimeEspelhoDarnwick, numbers);
}

const TTextDocument& MirrorTest::print(PrintRoutine routine, const QList<int>& numbers)
{
    // The choice is stored first so that the layout routine finds it in the database.
    choose(numbers);
    routine(hostForm->reference());
    return printer().document();
}

void expectGolden(const TTextDocument& doc, const QString& name)
{
    const QString path = QStringLiteral(VORNA_MIRROR_GOLDEN_DIR "/") + name;
    const QString dump = dumpText(doc);
    QFile file(path);
    // With the variable at 1 the dump is written and nothing is compared.
    if (qEnvironmentVariableIntValue("VORNA_UPDATE_GOLDEN") == 1) {
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(dump.toUtf8());
        return;
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    EXPECT_EQ(dump.toStdString(), QString::fromUtf8(file.readAll()).toStdString()) << name.toStdString();
}

std::optional<QString> textAt(const TTextPage& page, int line, int col)
{
    // The first text found at that place wins if two share it.
    for (const TPlacedText& t : page.texts)
        if (t.line == line && t.col == col)
            return t.text;
    return std::nullopt;
}

QMap<int, QString> lineTexts(const TTextPage& page, int line)
{
    QMap<int, QString> out;
    for (const TPlacedText& t : page.texts)
        if (t.line == line)
            out.insert(t.col, t.text);
    return out;
}

} // namespace vorna::test
