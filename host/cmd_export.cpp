// vorna-host export: the rows of a statement written to a spreadsheet or to a
// PDF report through the export operations of the library's report windows.

#include "forms/print_form5.h"
#include "host/bind_param.h"
#include "host/command.h"
#include "host/database/demo_database.h"
#include "host/demo_session.h"
#include "host/unattended.h"
#include "platform/core/exception.h"
#include "platform/db/query.h"
#include "platform/report/db_pipeline.h"
#include "platform/report/report.h"
#include "platform/report/report_items.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTextStream>
#include <algorithm>

namespace vorna::host {
namespace {

// A plain table of the query's rows: a title and the column names at the top
// of every page, one line a row, the page number and the printing date at
// the bottom. Portrait up to six columns, landscape beyond.
void buildTableReport(TppReport& report, TQuery& q, const QString& title) {
    const int columns = q.FieldCount();
    TppPrinterSetup& page = report.PrinterSetup;
    // With more than six columns the page turns to landscape. Paper width and height are swapped
    // so that PrintableWidth below measures the turned page.
    if (columns > 6) {
        page.Orientation = QPageLayout::Landscape;
        std::swap(page.PaperWidth, page.PaperHeight);
    }
    page.MarginBottom = 12.0;
    page.DocumentName = title;
    const double width = page.PrintableWidth();
    // Every column gets an equal share of the printable width; max(columns, 1) avoids a division
    // by zero when the query has no fields. With a width of 180 and 4 columns, each column is 45
    // wide and each text box 43.5, leaving a 1.5 gap.
    const double column = width / std::max(columns, 1);

    TppBand& header = report.Header();
    header.Height = 17.0;
    // The header stacks its items within its Height of 17: the title from 0 to 7, a rule at 10.5,
    // the column names from 11.5 to 15.7, and a rule at 16.3.
    header.AddLabel(title, QRectF(0, 0, width, 7), ReportFont(13, true));
    auto& top = header.Add<TppLine>();
    top.setBounds(0, 10.5, width, 0.5);
    for (int c = 0; c < columns; ++c) {
        // Numeric columns are right-justified in both the header and the detail band, so each name
        // lines up over its values.
        const bool number = IsNumericType(q.Fields(c).DataType());
        header.AddLabel(q.Fields(c).FieldName(), QRectF(c * column, 11.5, column - 1.5, 4.2), ReportFont(8, true),
                        number ? TppTextAlignment::taRightJustified : TppTextAlignment::taLeftJustified);
    }
    auto& under = header.Add<TppLine>();
    under.setBounds(0, 16.3, width, 0.5);

    TppBand& detail = report.Detail();
    detail.Height = 4.4;
    for (int c = 0; c < columns; ++c) {
        const bool number = IsNumericType(q.Fields(c).DataType());
        // Each detail cell is bound to a field by its name, so the band prints the current row of
        // the data pipeline for every record.
        detail.AddDBText(q.Fields(c).FieldName(), QRectF(c * column, 0.4, column - 1.5, 3.8), ReportFont(8),
                         number ? TppTextAlignment::taRightJustified : TppTextAlignment::taLeftJustified);
    }

    TppBand& footer = report.Footer();
    footer.Height = 6.0;
    auto& rule = footer.Add<TppLine>();
    rule.setBounds(0, 0.5, width, 0.5);
    auto& printed = footer.Add<TppSystemVariable>();
    printed.setBounds(0, 1.5, 60, 4.2);
    printed.Font = ReportFont(8);
    printed.VarType = TppVarType::vtPrintDateTime;
    printed.DisplayFormat = QStringLiteral("dd/mm/yyyy hh:nn");
    auto& pageNo = footer.Add<TppSystemVariable>();
    // The page number box sits flush with the right edge: it starts 30 before the printable width
    // and is 30 wide.
    pageNo.setBounds(width - 30, 1.5, 30, 4.2);
    pageNo.Font = ReportFont(8);
    pageNo.Alignment = TppTextAlignment::taRightJustified;
    pageNo.VarType = TppVarType::vtPageNo;
}

// True when any message recorded by the unattended dialogs starts with text. The export commands
// judge success by the message the export showed.
bool said(const UnattendedDialogs& dialogs, const QString& text) {
    return std::any_of(dialogs.messages().begin(), dialogs.messages().end(),
                       [&](const MessageRequest& m) { return m.text.startsWith(text); });
}

int runExport(const QStringList& args) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Runs one statement on the demo database and writes its rows through the\n"
        "export operations of the library's report windows: a workbook (sheet\n"
        "\"Relatório\", a header row of column names, numbers and dates as such) or a\n"
        "PDF report of the rows as a table.\n\n"
        "Examples:\n"
        "  vorna-host export --xlsx produtos.xlsx \"select * from vorna_mat.produto\"\n"
        "  vorna-host export --pdf empresas.pdf --title Empresas \\\n"
        "      \"select codigo_empresa, razao_social from vorna_fis.empresa\""));
    p.addHelpOption();
    p.addPositionalArgument(QStringLiteral("STATEMENT"), QStringLiteral("The statement, quoted as one argument."));
    p.addOption({QStringLiteral("xlsx"), QStringLiteral("Write the rows to this workbook (replaced if it exists)."),
                 QStringLiteral("FILE")});
    p.addOption({QStringLiteral("pdf"), QStringLiteral("Write a table report of the rows to this PDF file."),
                 QStringLiteral("FILE")});
    p.addOption({QStringLiteral("title"), QStringLiteral("Title of the PDF report (default: Relatório)."),
                 QStringLiteral("TEXT"), QStringLiteral("Relatório")});
    p.addOption({QStringLiteral("force"), QStringLiteral("Replace an existing PDF file without asking.")});
    p.addOption({QStringLiteral("db"), QStringLiteral("Database folder (default: %1).").arg(demo::defaultDemoFolder()),
                 QStringLiteral("DIR")});
    p.addOption({odbcOptionName(), odbcOptionHelp(), QStringLiteral("SOURCE")});
    p.addOption({QStringLiteral("param"), bindParamHelp(), QStringLiteral("NAME=VALUE")});
    p.addOption({QStringLiteral("company"), QStringLiteral("Company of the session (default 1)."), QStringLiteral("N"),
                 QStringLiteral("1")});
    if (const std::optional<int> done = parseCommandLine(p, QStringLiteral("export"), args, out, err))
        return *done;
    if (p.positionalArguments().size() != 1) {
        err << "vorna-host export: give exactly one statement (quote it); see --help\n";
        return 2;
    }
    const bool xlsx = p.isSet(QStringLiteral("xlsx"));
    // Equal flags mean both --xlsx and --pdf were given, or neither; either case is refused.
    if (xlsx == p.isSet(QStringLiteral("pdf"))) {
        err << "vorna-host export: choose one of --xlsx FILE or --pdf FILE\n";
        return 2;
    }
    const QString file = p.value(xlsx ? QStringLiteral("xlsx") : QStringLiteral("pdf"));
    if (file.isEmpty()) {
        err << "vorna-host export: the output file name is empty\n";
        return 2;
    }
    bool companyOk = false;
    // --company defaults to "1", so this fails only on a given text that is not a number; the
    // value goes to setCompany.
    const double company = p.value(QStringLiteral("company")).toDouble(&companyOk);
    if (!companyOk) {
        err << "vorna-host export: --company needs a number\n";
        return 2;
    }

    QString odbc;
    if (!odbcSource(p.value(QStringLiteral("db")), p.isSet(odbcOptionName()), p.value(odbcOptionName()),
                    QStringLiteral("vorna-host export"), err, odbc))
        return 2;

    // The application object is held for the whole run, so the session, forms and report below are
    // all created while it exists.
    const auto app = WidgetApplication();
    return guarded(err, [&] {
        DemoSession session(p.value(QStringLiteral("db")), err, odbc);
        session.setCompany(company);
        TQuery q;
        q.setDatabaseName(DemoSession::databaseName());
        q.SQL().setText(p.positionalArguments().first());
        // Parameters are bound in the order given. The first one that fails returns 2 before the
        // statement is opened.
        for (const QString& assignment : p.values(QStringLiteral("param")))
            if (!bindParam(q, assignment, QStringLiteral("vorna-host export"), err))
                return 2;
        q.Open();

        // The questions the exports ask: whether to open the workbook (no:
        // nobody is there to look at it) and whether to replace a PDF.
        UnattendedDialogs dialogs(err, !xlsx && p.isSet(QStringLiteral("force")) ? Button::Yes : Button::No);
        ScopedDialogs scope(dialogs);
        TF_Print_Form5 form;
        if (xlsx) {
            form.exportar_excel2(&q, file);
            // Without the completion message the workbook export is taken as failed, and status 1
            // is returned.
            if (!said(dialogs, QStringLiteral("Exportação concluída!")))
                return 1;  // the export's own message said why
            out << "vorna-host: " << q.RecordCount() << " row(s) written to " << file << "\n";
            return 0;
        }
        // The pipeline feeds the report from q. Both are declared in this scope, so they outlive
        // exportar_pdf and the PageCount read after it.
        TppDBPipeline pipeline(&q);
        TppReport report;
        report.setDataPipeline(&pipeline);
        buildTableReport(report, q, p.value(QStringLiteral("title")));
        form.exportar_pdf(&report, file);
        // A missing success message is reported as the existing file kept, the result of the
        // replace question answered No when --force is absent.
        if (!said(dialogs, QStringLiteral("Relatório exportado com sucesso"))) {
            err << "vorna-host export: " << file << " was left as it was (--force replaces it)\n";
            return 1;
        }
        out << "vorna-host: " << report.PageCount() << " page(s) written to " << file << "\n";
        return 0;
    });
}

} // namespace
} // namespace vorna::host

VORNA_HOST_COMMAND("export", "write a statement's rows to a workbook or a PDF report", vorna::host::runExport);
