// Laying out 1,000 invoices in the quemora layout on the demo database, to
// the text dump and to PDF: invoices per second, and the process's peak
// resident memory (getrusage maxrss) after the run.
#include "host/database/demo_database.h"
#include "host/espelho_nota_saida_form.h"
#include "platform/db/database.h"
#include "platform/db/session.h"
#include "printing/invoice_mirror/mirror_layouts.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

using namespace vorna;

constexpr int kInvoices = 1000;

void exec(const QString& sql)
{
    TQuery q;
    q.setDatabaseName(QStringLiteral("Data_Base"));
    q.SQL().Add(sql);
    q.ExecSQL();
}

// Copies the rows of `table` that belong to the invoices of company 1,
// shifting the keys listed in `shifted` by the given expressions.
void copyRows(const QString& table, const QString& where, const QMap<QString, QString>& shifted)
{
    TQuery cols;
    cols.setDatabaseName(QStringLiteral("Data_Base"));
    cols.SQL().Add(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table));
    cols.Open();
    QStringList names;
    QStringList values;
    for (int i = 0; i < cols.FieldCount(); ++i) {
        const QString name = cols.Fields(i).FieldName();
        names << name;
        values << shifted.value(name.toUpper(), name);
    }
    exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1 WHERE %4")
             .arg(table, names.join(QLatin1Char(',')), values.join(QLatin1Char(',')), where));
}

// A demo database whose company 1 holds at least 1,000 invoices: copies of
// its twelve seeded ones under new keys and numbers.
class Fixture {
public:
    Fixture()
    {
        demo::createDemoDatabase(dir_.path(), QStringLiteral("BENCHROLE0123456789"), false);
        hook_ = demo::installServerRoutinesHook(TSession::Default());
        handle_ = TSession::Default().openConnection(
            QStringLiteral("SQLITE"),
            TStrings{QStringLiteral("SERVER NAME=") + dir_.path(), QStringLiteral("USER NAME=") + demo::demoUserName()});
        database_.setDatabaseName(QStringLiteral("Data_Base"));
        database_.setHandle(handle_);
        exec(QStringLiteral("BEGIN VORNA.PKG_VORNA.SET_EMPRESA(1); END;"));
        const QString own = QStringLiteral("SEQUENCIAL_NOTA_SAIDA <= 12");
        for (int copy = 1; copy * 12 < kInvoices; ++copy) {
            const QString seq = QStringLiteral("SEQUENCIAL_NOTA_SAIDA + %1").arg(copy * 1000);
            copyRows(QStringLiteral("VORNA_VEN.NOTA_SAIDA"), own,
                     {{QStringLiteral("SEQUENCIAL_NOTA_SAIDA"), seq},
                      {QStringLiteral("NOTA_SAIDA"), QStringLiteral("NOTA_SAIDA + %1").arg(copy * 100000)}});
            copyRows(QStringLiteral("VORNA_VEN.ITEM_SAIDA_PRODUTO"), own,
                     {{QStringLiteral("SEQUENCIAL_NOTA_SAIDA"), seq},
                      {QStringLiteral("SEQUENCIAL_ITEM_SAIDA"), QStringLiteral("SEQUENCIAL_ITEM_SAIDA + %1").arg(copy * 100000)}});
            for (const char* table : {"VORNA_FIS.OBSERVACAO_NOTA_SAIDA", "VORNA_FIS.RESUMO_ICMS_NOTA_SAIDA",
                                      "VORNA_VEN.FRETE_NOTA_SAIDA"})
                copyRows(QLatin1String(table), own, {{QStringLiteral("SEQUENCIAL_NOTA_SAIDA"), seq}});
        }
        form_ = std::make_unique<host::EspelhoNotaSaidaForm>(QStringLiteral("Data_Base"));
        TQuery keys;
        keys.setDatabaseName(QStringLiteral("Data_Base"));
        keys.SQL().Add(QStringLiteral("SELECT SEQUENCIAL_NOTA_SAIDA FROM VORNA_VEN.NOTA_SAIDA WHERE CODIGO_EMPRESA = 1"
                                      " ORDER BY SEQUENCIAL_NOTA_SAIDA"));
        keys.Open();
        QList<double> chosen;
        for (; !keys.Eof() && chosen.size() < kInvoices; keys.Next())
            chosen << keys.FieldByName(QStringLiteral("SEQUENCIAL_NOTA_SAIDA")).AsFloat();
        if (chosen.size() != kInvoices)
            throw std::runtime_error("the benchmark database has too few invoices");
        form_->choose(chosen);
    }
    ~Fixture()
    {
        form_.reset();
        database_.setHandle(nullptr);
        TSession::Default().closeConnection(handle_);
        TSession::Default().removeConnectionHook(hook_);
    }

    void print(TTextOutput::Kind kind)
    {
        TRDprint& printer = *form_->form().RDprint;
        printer.setOutput({kind, dir_.filePath(QStringLiteral("espelho.out")), {}});
        printer.OpcoesPreview().Preview = false;
        ImprimeEspelhoQuemora(form_->reference());
        if (printer.pageCount() != kInvoices)
            throw std::runtime_error("the job did not lay out one page per invoice");
    }

private:
    QTemporaryDir dir_;
    int hook_ = 0;
    TDbHandle handle_ = nullptr;
    TDatabase database_;
    std::unique_ptr<host::EspelhoNotaSaidaForm> form_;
};

// The print dialog is accepted as it stands.
class AcceptAll final : public IDialogs {
public:
    Button showMessage(const MessageRequest&) override { return Button::Ok; }
    bool print(QPrinter&, const PrintRequest&) override { return true; }
    QString saveFileName(const SaveFileRequest&) override { return QString(); }
    void setClipboardText(const QString&) override {}
    bool openInSpreadsheet(const QString&) override { return false; }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void run(benchmark::State& state, TTextOutput::Kind kind)
{
    AcceptAll dialogs;
    ScopedDialogs scoped(dialogs);
    Fixture& f = fixture();
    for (auto _ : state)
        f.print(kind);
    state.counters["invoices_per_s"] =
        benchmark::Counter(static_cast<double>(kInvoices) * state.iterations(), benchmark::Counter::kIsRate);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_QuemoraToTextDump(benchmark::State& state) { run(state, TTextOutput::Kind::Text); }
BENCHMARK(BM_QuemoraToTextDump)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_QuemoraToPdf(benchmark::State& state) { run(state, TTextOutput::Kind::Pdf); }
BENCHMARK(BM_QuemoraToPdf)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    // The PDF's fonts need the application.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
