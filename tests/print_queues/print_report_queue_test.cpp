// A banded report printed on a queue of the tests' own spooler through the
// print dialog, in this process: the queue picked and the pages chosen are
// what the printer gets, as a document pdfinfo and pdftotext read.

#include "platform/app/print_queues.h"
#include "platform/app/scripted_dialogs.h"
#include "platform/report/db_pipeline.h"
#include "platform/report/report.h"
#include "report_fixture.h"
#include "tests/print_queues/cups_fixture.h"
#include "tests/support/run_tool.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace vorna {
namespace {

using PrintReportQueueTest = test::InProcessSpoolerSuite;

// Landscape A4 with a title, a detail row a product and the page number:
// 120 products make three pages.
TEST_F(PrintReportQueueTest, PagesChosenInTheDialogReachTheQueuePicked) {
    test::ReportData data(120);
    std::unique_ptr<TQuery> query = data.query(QStringLiteral("select * from produto order by codigo"));
    TppDBPipeline pipeline(query.get(), QStringLiteral("DBPipeline1"));
    TppReport report;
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

    ScriptedDialogs dialogs;
    ScopedDialogs scope(dialogs);
    ScriptedDialogs::PrintAnswer answer;
    answer.fromPage = 2;
    answer.toPage = 3;
    answer.printerName = QStringLiteral("GFXQ");
    dialogs.expectPrint(answer);
    report.DeviceType = TppDeviceType::Printer;
    ASSERT_TRUE(report.Print());
    ASSERT_GE(report.PageCount(), 3);
    EXPECT_EQ(LastChosenPrinter(), QStringLiteral("GFXQ"));

    const std::optional<QByteArray> job = cups->pdfPort().nextJob(90000);
    ASSERT_TRUE(job.has_value()) << "nothing reached the printer; spooler log:\n" << cups->spooler().errorLog().toStdString();
    const QString path = dir.filePath(QStringLiteral("received.pdf"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(*job) == job->size());
    }
    const QString info = test::RunTool(QStringLiteral("pdfinfo"), {path});
    const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    ASSERT_TRUE(pages.hasMatch()) << info.toStdString();
    EXPECT_EQ(pages.captured(1).toInt(), 2) << info.toStdString();
    const QString text = test::RunTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    EXPECT_EQ(text.count(QStringLiteral("Tabela de teste")), 2) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Folha\\s+2")))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Folha\\s+3")))) << text.toStdString();
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("Folha\\s+1\\b")))) << text.toStdString();
}

} // namespace
} // namespace vorna
