#pragma once

#include "host/espelho_nota_saida_form.h"
#include "platform/db/database.h"
#include "platform/textprint/preview_presenter.h"
#include "tests/support/demo_fixture.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace vorna::test {

// Stands in for the preview window: keeps what the job showed.
class RecordingPresenter : public TPreviewPresenter {
public:
    void present(const TTextDocument& doc, const std::function<void()>&) override
    {
        ++calls;
        shown = doc;
    }
    int calls = 0;
    TTextDocument shown;
};

// A fresh demo database with the library's "Data_Base" on a session
// connection, company 1 current, and the demo host's invoice-mirror form
// previewing into a recording presenter.
class MirrorTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void exec(const QString& sql);
    void setCompany(double company);
    // The host's choice of invoices by number (all must exist).
    void choose(const QList<int>& numbers);
    // Chooses the invoices and prints them in the quemora layout; the pages
    // the preview got.
    const TTextDocument& printQuemora(const QList<int>& numbers);
    // The same through any layout's print routine.
    using PrintRoutine = void (*)(TF_Espelho_Nota_Saida**);
    const TTextDocument& print(PrintRoutine routine, const QList<int>& numbers);

    TF_Espelho_Nota_Saida& form() { return hostForm->form(); }
    TRDprint& printer() { return *form().RDprint; }

    std::unique_ptr<DemoDatabase> db;
    std::unique_ptr<DemoConnection> connection;
    std::unique_ptr<TDatabase> database;
    std::unique_ptr<host::EspelhoNotaSaidaForm> hostForm;
    RecordingPresenter presenter;
};

// Company 2's invoices in the darnwick layout, on pre-printed form 4321.
class DarnwickTest : public MirrorTest {
protected:
    void SetUp() override
    {
        MirrorTest::SetUp();
        setCompany(2);
        form().NumeroFormulario = 4321;
    }
    const TTextDocument& printDarnwick(const QList<int>& numbers);
};

// The page dump of a printed job against the checked-in one in the golden
// folder. With VORNA_UPDATE_GOLDEN=1 the dump is written instead (review the
// diff).
void expectGolden(const TTextDocument& doc, const QString& name);

// The text placed at exactly this line and column of the page, if any.
std::optional<QString> textAt(const TTextPage& page, int line, int col);
// Every text placed on a line, by column.
QMap<int, QString> lineTexts(const TTextPage& page, int line);

} // namespace vorna::test
