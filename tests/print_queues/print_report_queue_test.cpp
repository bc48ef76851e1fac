// A banded report printed on a queue of the tests' own spooler through the
// print dialog, in this process: the queue picked and the pages chosen are
// what the printer gets, as a document pdfinfo and pdftotext read.

#include "forms/global_form5.h"
#include "forms/print_form5.h"
#include "platform/app/application.h"
#include "platform/app/modal_script.h"
#include "platform/app/print_queues.h"
#include "platform/app/scripted_dialogs.h"
#include "platform/report/db_pipeline.h"
#include "platform/report/report.h"
#include "report_fixture.h"
#include "tests/print_queues/cups_fixture.h"
#include "tests/support/run_tool.h"

#include <QFile>
#include <QToolButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace vorna {
namespace {

// Landscape A4 with a title, a detail row a product and the page number:
// 120 products make six pages.
struct SixPageReport {
    SixPageReport() : data(120), query(data.query(QStringLiteral("select * from produto order by codigo"))),
                        pipeline(query.get(), QStringLiteral("DBPipeline1")) {
        report.setDataPipeline(&pipeline);
        report.PrinterSetup.Orientation = QPageLayout::Landscape;
        report.PrinterSetup.PaperWidth = 297.0;
        report.PrinterSetup.PaperHeight = 210.0;
        report.PrinterSetup.DocumentName = QStringLiteral("Tabela de teste");
        TppBand& header = report.Header();
        header.Height = 15.0;
        // At the far right of the landscape page: lost if the queue's paper
        // were taken upright.
        header.AddLabel(QStringLiteral("Tabela de teste"), {200, 2, 80, 7}, ReportFont(14, true));
        TppBand& detail = report.Detail();
        detail.Height = 8.0;
        detail.AddDBText(QStringLiteral("DESCRICAO"), {0, 1, 120, 5}, ReportFont(8));
        TppBand& footer = report.Footer();
        footer.Height = 8.0;
        footer.AddLabel(QStringLiteral("Folha"), {240, 2, 20, 5});
        auto& number = footer.Add<TppSystemVariable>(QStringLiteral("folha"));
        number.VarType = TppVarType::vtPageNo;
        number.setBounds(262, 2, 15, 5);
    }

    test::ReportData data;
    std::unique_ptr<TQuery> query;
    TppDBPipeline pipeline;
    TppReport report;
};

class PrintReportQueueTest : public test::InProcessSpoolerSuite {
protected:
    // The document the graphics queue's printer got: its page count and the
    // "Folha n" numbers it reads.
    void expectPagesAtGraphicsQueue(int pages, const QList<int>& numbers) {
        const std::optional<QByteArray> job = cups->pdfPort().nextJob(90000);
        ASSERT_TRUE(job.has_value()) << "nothing reached the printer; spooler log:\n" << cups->spooler().errorLog().toStdString();
        const QString path = dir.filePath(QStringLiteral("received.pdf"));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(*job) == job->size());
        }
        const QString info = test::RunTool(QStringLiteral("pdfinfo"), {path});
        const QRegularExpressionMatch count = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
        ASSERT_TRUE(count.hasMatch()) << info.toStdString();
        EXPECT_EQ(count.captured(1).toInt(), pages) << info.toStdString();
        const QString text = test::RunTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        EXPECT_EQ(text.count(QStringLiteral("Tabela de teste")), pages) << text.toStdString();
        for (int no = 1; no <= 3; ++no)
            EXPECT_EQ(text.contains(QRegularExpression(QStringLiteral("Folha\\s+%1\\b").arg(no))), numbers.contains(no))
                << no << "\n" << text.toStdString();
        EXPECT_EQ(cups->rawPort().waitingJobs(), 0) << "the raw queue's printer got a job too";
    }
};

TEST_F(PrintReportQueueTest, PagesChosenInTheDialogReachTheQueuePicked) {
    SixPageReport r;
    ScriptedDialogs dialogs;
    ScopedDialogs scope(dialogs);
    ScriptedDialogs::PrintAnswer answer;
    answer.fromPage = 2;
    answer.toPage = 3;
    answer.printerName = QStringLiteral("GFXQ");
    dialogs.expectPrint(answer);
    r.report.DeviceType = TppDeviceType::Printer;
    ASSERT_TRUE(r.report.Print());
    ASSERT_EQ(r.report.PageCount(), 6);
    EXPECT_EQ(LastChosenPrinter(), QStringLiteral("GFXQ"));
    expectPagesAtGraphicsQueue(2, {2, 3});
}

// A report window whose "&Imprime" prints the report and whose
// "&Visualiza" previews it, as the price report's does, with the print
// setup button shown.
class SetupWindow : public TF_Print_Form5 {
public:
    explicit SetupWindow(TppReport& report) : TF_Print_Form5(nullptr, DeferCreate{}), report_(report) {
        SetToolBarItemVisible(ToolBar1, B_Configura, true);
        setOnClick(B_Imprime, [this](QObject* s) { B_VisualizaClick(s); });
        FormCreate(this);
    }
    void B_VisualizaClick(QObject* Sender) override {
        if (Sender == B_Imprime) {
            report_.DeviceType = TppDeviceType::Printer;
            report_.ShowPrintDialog = true;
            UsePrinterSetup(&report_);
            report_.Print();
            return;
        }
        report_.DeviceType = TppDeviceType::Screen;
        Preview(Sender, &report_);
    }

private:
    TppReport& report_;
};

class ReportWindowQueueTest : public PrintReportQueueTest {
protected:
    void SetUp() override {
        PrintReportQueueTest::SetUp();
        if (IsSkipped())
            return;
        dialogs.setOnUnexpected([](const QString& d) { ADD_FAILURE() << "unexpected dialog: " << d.toStdString(); });
        // Where a print dialog would open without the window's setup.
        ASSERT_TRUE(RememberChosenPrinter(QStringLiteral("RAWQ")));
    }

    ScriptedDialogs dialogs;
    ScopedDialogs scope{dialogs};
};

// What the user accepts under the setup button is what the next print
// uses: the print dialog opens on that queue and those pages, and they are
// what the printer gets.
TEST_F(ReportWindowQueueTest, TheSetupButtonsChoiceIsWhatThePrintUses) {
    SixPageReport r;
    SetupWindow window(r.report);
    window.show();
    ASSERT_TRUE(window.B_Configura->isVisible());
    ScriptedDialogs::PrintAnswer setup;
    setup.printerName = QStringLiteral("GFXQ");
    setup.fromPage = 2;
    setup.toPage = 3;
    dialogs.expectPrint(setup);
    dialogs.expectPrint({});  // the print's own dialog, accepted as it opens
    window.B_Configura->click();
    window.B_Imprime->click();

    ASSERT_EQ(dialogs.calls().size(), 2);
    EXPECT_EQ(dialogs.calls().at(1).printerName, QStringLiteral("GFXQ"));
    expectPagesAtGraphicsQueue(2, {2, 3});
    EXPECT_EQ(r.report.JobName, window.windowTitle());
    EXPECT_EQ(dialogs.pendingAnswers(), 0);
}

// The preview window's print opens the print dialog on the queue chosen
// last and prints where the user points.
TEST_F(ReportWindowQueueTest, ThePreviewsPrintGoesToTheQueuePicked) {
    SixPageReport r;
    SetupWindow window(r.report);
    window.show();
    ScriptedDialogs::PrintAnswer pick;
    pick.printerName = QStringLiteral("GFXQ");
    dialogs.expectPrint(pick);
    ModalScript modal;
    modal.expect([](QWidget* preview) {
        auto* print = preview->findChild<QToolButton*>(QStringLiteral("B_Imprime"));
        if (!print)
            ADD_FAILURE() << "the preview has no print button";
        else
            print->click();
        qobject_cast<QDialog*>(preview)->close();
    });
    window.B_Visualiza->click();

    EXPECT_EQ(modal.shown(), 1);
    ASSERT_EQ(dialogs.calls().size(), 1);
    EXPECT_EQ(dialogs.calls().at(0).printerName, QStringLiteral("RAWQ"));
    EXPECT_EQ(LastChosenPrinter(), QStringLiteral("GFXQ"));
    ASSERT_EQ(r.report.PageCount(), 6);
    expectPagesAtGraphicsQueue(6, {1, 2, 3});
    TApplication::ProcessMessages();  // the preview window is released
}

} // namespace
} // namespace vorna
