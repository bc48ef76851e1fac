// vorna-host lookup: opens one of the library's search-and-pick dialogs over
// a query on the demo database, with the library attached (the dialogs'
// queries run on the session the library adopted), and prints the value(s)
// the user chose. Without a display the host answers the dialog itself: it
// searches, pictures and chooses as told, and an error ends the run with
// what the error window said.

#include "host/command.h"
#include "host/demo_session.h"
#include "host/lookup_driver.h"
#include "host/plugin_options.h"
#include "host/query_only.h"
#include "host/unattended.h"
#include "lookup/pesquisa_global.h"
#include "lookup/pesquisa_global2.h"
#include "lookup/pesquisa_global5.h"
#include "lookup/pesquisa_global5_report.h"
#include "forms/cx_grid.h"
#include "forms/db_grid.h"
#include "platform/app/dispatch.h"
#include "platform/core/exception.h"
#include "platform/db/query.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLineEdit>
#include <QRadioButton>
#include <QTextStream>
#include <QToolButton>
#include <functional>
#include <optional>

namespace vorna::host {
namespace {

// Used both as the KIND help text and in the error for an unknown kind, so the two always name the
// same kinds.
const char* const kKinds = "global, global2, global5 or report";

// What the command line asks for.
struct Request {
    QString kind;
    QString sql;
    // Column numbers are counted from 1. readRequest always overwrites these defaults with the
    // option value or its own fallback.
    int result = 1;
    int field = 2;
    // Overwritten in readRequest: the fallback is 1 for global and global2 and 3 for the other
    // kinds.
    int op = 3;
    pgStyle style = pgStyle::pgWordSearch;
    QString order;
    bool wordSearch = false;
    bool multiple = false;
    // Stored uppercased by readRequest and handed to the report lookup as its active-flag column.
    QString active;
    // The steps the lookup driver performs unattended: the text to search, the rows to choose,
    // whether it chooses at all, and the picture file.
    TLookupDriver::Steps steps;
};

QString helpText() {
    return QStringLiteral(
        "Opens a search-and-pick dialog of the library over a query on the demo\n"
        "database and prints the value the user chose (one a line for a multiple\n"
        "choice), or that the user cancelled. KIND is one of:\n"
        "  global   the simple lookup: the query compares a column with the text\n"
        "           parameter :WordSearch (use --word-search to show the search panel)\n"
        "  global2  the predicate lookup without a first order\n"
        "  global5  the predicate lookup the price report uses (a search that leaves\n"
        "           one row chooses it)\n"
        "  report   the multi-select report lookup (--multiple: the query's first\n"
        "           column is SEL, 0 or 1; --active COLUMN: the active-flag column)\n"
        "Only a query is run (SELECT, or WITH ... SELECT); any other statement is\n"
        "refused before it reaches the database.\n\n"
        "Without a display the host answers the dialog: --search TEXT types TEXT into\n"
        "the search text and presses Enter, --choose N confirms on row N (default 1;\n"
        "report --multiple: ticks rows N,N,... and confirms), --preview-png FILE\n"
        "saves a picture of the dialog (after the search; without --search or\n"
        "--choose it then cancels). An error ends the run with status 1 and what the\n"
        "error window said.\n\n"
        "Examples:\n"
        "  vorna-host lookup global5 --order Nome --sql \"select codigo_almoxarifado \\\"Código\\\",\n"
        "      nome \\\"Nome\\\" from vorna_mat.almoxarifado where codigo_empresa = 1\"\n"
        "  vorna-host lookup global5 --search câmara --choose 2 --order Nome --sql \"select\n"
        "      codigo_almoxarifado \\\"Código\\\", nome \\\"Nome\\\" from vorna_mat.almoxarifado\n"
        "      where codigo_empresa = 1\"\n"
        "  vorna-host lookup report --multiple --choose 1,3 --sql \"select 0 sel, numero_tabela\n"
        "      \\\"Número\\\", descricao \\\"Descrição\\\" from vorna_ven.tabela_preco where codigo_empresa = 1\"\n"
        "  vorna-host lookup global --word-search --search frango --operator 2 --result 2 --sql \"select\n"
        "      codigo_produto, descricao from vorna_ven.produto where upper(descricao) like :WordSearch\"");
}

void addOptions(QCommandLineParser& p) {
    p.setApplicationDescription(helpText());
    p.addHelpOption();
    p.addPositionalArgument(QStringLiteral("KIND"), QString::fromLatin1(kKinds));
    p.addOption({QStringLiteral("sql"), QStringLiteral("The query to pick from."), QStringLiteral("QUERY")});
    // result and field carry default values, so readNumber sees empty text only when one of them
    // is given as an empty string. --operator has no default, so readNumber uses its fallback when
    // it is absent.
    p.addOption({QStringLiteral("result"), QStringLiteral("Column whose value is returned, from 1 (default 1)."),
                 QStringLiteral("N"), QStringLiteral("1")});
    p.addOption({QStringLiteral("field"), QStringLiteral("Column preselected for searching, from 1 (default 2)."),
                 QStringLiteral("N"), QStringLiteral("2")});
    p.addOption({QStringLiteral("operator"),
                 QStringLiteral("Operator preselected, from 1 (default: \"Contendo\", 3; 1 for global2). "
                                "global: the search mode, 1 Conteúdo, 2 Iniciado por, 3 Finalizado por."),
                 QStringLiteral("N")});
    p.addOption({QStringLiteral("style"), QStringLiteral("single (list only) or search (default)."),
                 QStringLiteral("STYLE"), QStringLiteral("search")});
    p.addOption({QStringLiteral("order"), QStringLiteral("global5: a column to sort by at first."), QStringLiteral("NAME")});
    p.addOption({QStringLiteral("word-search"), QStringLiteral("global: show the search panel.")});
    p.addOption({QStringLiteral("multiple"), QStringLiteral("report: tick several rows.")});
    p.addOption({QStringLiteral("active"), QStringLiteral("report: the active-flag column (1 active, 0 inactive)."),
                 QStringLiteral("COLUMN")});
    p.addOption({QStringLiteral("search"), QStringLiteral("Type TEXT into the search text and press Enter."),
                 QStringLiteral("TEXT")});
    p.addOption({QStringLiteral("choose"),
                 QStringLiteral("Confirm on row N of the dialog (report --multiple: tick rows N,N,...)."),
                 QStringLiteral("N")});
    p.addOption({QStringLiteral("preview-png"),
                 QStringLiteral("Save a picture of the dialog to FILE (and cancel it unless told to choose)."),
                 QStringLiteral("FILE")});
    // The library-loading options are appended, so lookup accepts the same --db, --odbc,
    // --library, --param, --language and --trace-sql options as attach.
    addPluginOptions(p);
}

// A whole number from 1 given with `option`; `fallback` when not given.
bool readNumber(const QCommandLineParser& p, const char* option, int fallback, int& value, QTextStream& err) {
    // Empty text means the option was absent (or given empty) and had no default, so the fallback
    // applies. For example, --operator left out for global5 gives 3, while "0" or "x" is refused.
    const QString text = p.value(QLatin1String(option));
    if (text.isEmpty()) {
        value = fallback;
        return true;
    }
    bool ok = false;
    value = text.toInt(&ok);
    if (ok && value >= 1)
        return true;
    err << "vorna-host lookup: --" << option << " needs a number from 1\n";
    return false;
}

bool readChoice(const QCommandLineParser& p, Request& r, QTextStream& err) {
    if (!p.isSet(QStringLiteral("choose")))
        return true;
    // "1,3" gives the rows 1 and 3; "1,,3" yields an empty part that fails toInt and is refused.
    for (const QString& part : p.value(QStringLiteral("choose")).split(QLatin1Char(','))) {
        bool ok = false;
        const int row = part.trimmed().toInt(&ok);
        if (!ok || row < 1) {
            err << "vorna-host lookup: --choose needs row numbers from 1\n";
            return false;
        }
        r.steps.choose << row;
    }
    // More than one row is allowed only for report --multiple; every other kind confirms a single
    // row.
    if (r.steps.choose.size() > 1 && !(r.kind == QLatin1String("report") && r.multiple)) {
        err << "vorna-host lookup: several rows are chosen only by report --multiple\n";
        return false;
    }
    return true;
}

// The request from the command line; an exit status when it cannot be run.
std::optional<int> readRequest(const QCommandLineParser& p, Request& r, QTextStream& err) {
    const QStringList positional = p.positionalArguments();
    r.kind = positional.value(0);
    // value(0) is empty when no positional argument was given. The size check also refuses extra
    // arguments.
    if (positional.size() != 1 || !QStringList{"global", "global2", "global5", "report"}.contains(r.kind)) {
        err << "vorna-host lookup: give one kind: " << kKinds << "\n";
        return 2;
    }
    r.sql = p.value(QStringLiteral("sql"));
    if (r.sql.trimmed().isEmpty()) {
        err << "vorna-host lookup: --sql needs the statement to pick from\n";
        return 2;
    }
    // An empty reason means the statement is accepted as a query, so nothing else ever reaches the
    // database.
    if (const QString why = WhyNotAQuery(r.sql); !why.isEmpty()) {
        err << "vorna-host lookup: --sql takes a query; " << why << "\n";
        return 2;
    }
    // The dialog receives the statement without its closing semicolon.
    r.sql = WithoutClosingSemicolon(r.sql);
    const bool global = r.kind == QLatin1String("global");
    if (!readNumber(p, "result", 1, r.result, err) || !readNumber(p, "field", 2, r.field, err) ||
        !readNumber(p, "operator", r.kind == QLatin1String("global2") || global ? 1 : 3, r.op, err))
        return 2;
    // global has exactly three mode buttons, and runKind indexes them with op - 1. readNumber
    // already guarantees op is at least 1, so this check keeps the index within 0 to 2.
    if (global && r.op > 3) {
        err << "vorna-host lookup: global: --operator takes 1, 2 or 3\n";
        return 2;
    }
    const QString style = p.value(QStringLiteral("style"));
    if (style != QLatin1String("single") && style != QLatin1String("search")) {
        err << "vorna-host lookup: --style takes single or search\n";
        return 2;
    }
    r.style = style == QLatin1String("single") ? pgStyle::pgSingle : pgStyle::pgWordSearch;
    r.order = p.value(QStringLiteral("order"));
    r.wordSearch = p.isSet(QStringLiteral("word-search"));
    r.multiple = p.isSet(QStringLiteral("multiple"));
    r.active = p.value(QStringLiteral("active")).toUpper();
    if (p.isSet(QStringLiteral("search"))) {
        // The search text is present for global only with --word-search. For global2 and global5
        // it is present unless --style single is given, and the report lookup always has it.
        const bool panel = global ? r.wordSearch : (r.style == pgStyle::pgWordSearch || r.kind == QLatin1String("report"));
        if (!panel) {
            err << "vorna-host lookup: --search needs the search panel ("
                << (global ? "--word-search" : "without --style single") << ")\n";
            return 2;
        }
        r.steps.search = p.value(QStringLiteral("search"));
    }
    if (!readChoice(p, r, err))
        return 2;
    // The driver chooses when a search or a row was given. --preview-png alone only pictures the
    // dialog and then cancels.
    r.steps.chooses = r.steps.search.has_value() || !r.steps.choose.isEmpty();
    r.steps.picture = p.value(QStringLiteral("preview-png"));
    if (p.isSet(QStringLiteral("preview-png")) && r.steps.picture.isEmpty()) {
        err << "vorna-host lookup: --preview-png needs a file name\n";
        return 2;
    }
    // With no steps to perform, the dialog must be answered by a person, so the command is refused
    // when there is no display to show it on.
    if (r.steps.picture.isEmpty() && !r.steps.chooses && !HasDisplay()) {
        err << "vorna-host lookup: the dialog needs a display; use --search TEXT, --choose N or --preview-png FILE "
               "on this machine\n";
        return 2;
    }
    return std::nullopt;
}

// How a dialog's Open ended: the values chosen (none: cancelled), and why
// nothing was chosen when the dialog kept a failure to itself.
struct Outcome {
    // nullopt means the dialog was cancelled; an empty quietFailure means no silent error was
    // recorded.
    std::optional<QStringList> chosen;
    QString quietFailure;
};

// A null value from Open is a cancel; anything else is one chosen value as text.
Outcome single(const QVariant& value) {
    if (value.isNull())
        return {};
    return {QStringList{value.toString()}, {}};
}

// The checks run in order: the driver's failure, then the dialog's quiet failure, then the
// picture, and only then the choice. Failures return 1 before anything is printed on out, and
// picture problems throw.
int report(const Request& r, const Outcome& o, const TLookupDriver& driver, QTextStream& out, QTextStream& err) {
    const QString& picture = r.steps.picture;
    if (driver.failed()) {
        // The driver said why it could not choose; an error, what its
        // window said.
        if (!driver.failure().isEmpty())
            err << "vorna-host lookup: " << driver.failure() << "\n";
        if (driver.pictureSaved())
            out << "vorna-host: picture of the window saved to " << picture << "\n";
        return 1;
    }
    if (!o.quietFailure.isEmpty()) {
        err << "vorna-host lookup: nothing chosen: " << o.quietFailure << "\n";
        return 1;
    }
    if (!picture.isEmpty()) {
        if (!driver.pictureError().isEmpty())
            throw Exception(QStringLiteral("Cannot write %1: %2").arg(picture, driver.pictureError()));
        // Throws unless a picture exists or the dialog was shown and chose. The second case is a
        // lone row chosen before any picture, warned about just below.
        if (!driver.pictureSaved() && !(driver.dialogShown() && o.chosen))
            throw Exception(QStringLiteral("the dialog was not shown, so no picture was saved"));
        if (!driver.pictureSaved())
            err << "vorna-host lookup: the dialog chose its only row at once, before it could be pictured\n";
    }
    if (!o.chosen)
        out << "vorna-host: nothing chosen (cancelled)\n";
    else
        for (const QString& value : *o.chosen)
            out << value << "\n";
    if (!picture.isEmpty() && driver.pictureSaved())
        out << "vorna-host: picture of the dialog saved to " << picture << "\n";
    return 0;
}

// Runs the dialog's Open as a host's event handler runs it: an error goes
// to the application's handler (the library's translator).
int drive(const Request& r, const TLookupDriver::Controls& controls, const std::function<Outcome()>& open,
          QTextStream& out, QTextStream& err) {
    // The same rule as in runLookup: a picture or any choosing step means the driver acts instead
    // of a person.
    const bool unattended = !r.steps.picture.isEmpty() || r.steps.chooses;
    // The driver is built before Open runs and is read afterwards by report, so it exists for the
    // whole life of the dialog.
    TLookupDriver driver(controls, r.steps, unattended, err);
    Outcome outcome;
    // outcome is assigned only when open returns; otherwise it keeps its empty default, a cancel
    // with no quiet failure.
    dispatch(nullptr, [&] { outcome = open(); });
    return report(r, outcome, driver, out, err);
}

int runKind(const Request& r, QTextStream& out, QTextStream& err) {
    if (r.kind == QLatin1String("global")) {
        TF_PesquisaGlobal dialog;
        dialog.Query->SQL().setText(r.sql);
        dialog.ResultField = r.result;
        dialog.WordSearch = r.wordSearch;
        // op selects the mode button: 1 Conteudo, 2 IniciadoPor, 3 FinalizadoPor.
        QRadioButton* modes[] = {dialog.RB_Conteudo, dialog.RB_IniciadoPor, dialog.RB_FinalizadoPor};
        modes[r.op - 1]->setChecked(true);
        // The controls handed to the driver are the dialog, its search text, its search action,
        // its grid and its OK button.
        return drive(r, {&dialog, dialog.Word_Search, dialog.Localizar1, dialog.DBGrid1, dialog.B_OK},
                     [&] { return single(dialog.Open()); }, out, err);
    }
    if (r.kind == QLatin1String("global2")) {
        TF_PesquisaGlobal2 dialog;
        return drive(r, {&dialog, dialog.Word_Search, dialog.Localizar2, dialog.DBGrid1, dialog.B_OK},
                     [&] { return single(dialog.Open(r.sql, r.result, r.field, r.op, r.style)); }, out, err);
    }
    if (r.kind == QLatin1String("global5")) {
        TF_PesquisaGlobal5 dialog;
        return drive(r, {&dialog, dialog.Word_Search, dialog.Localizar2, dialog.DBGrid1, dialog.B_OK},
                     [&] { return single(dialog.Open(r.sql, r.result, r.field, r.op, r.style, r.order)); }, out, err);
    }
    // Reached only for report, since readRequest accepted just the four kinds and the other three
    // returned above.
    TF_PesquisaGlobal5Report dialog;
    TParametrosPesquisa& params = dialog.parametrosPesquisa;
    params.Sql = r.sql;
    params.ResultField = r.result;
    params.DefaultField = r.field;
    params.DefaultOperator = r.op;
    params.nomeCampoAtivo = r.active;
    params.utilizaMultiplasSelecao = r.multiple;
    return drive(r,
                 {&dialog, dialog.Word_Search, dialog.Localizar2, dialog.cxGrid1DBTableView1, dialog.B_OK,
                  r.multiple ? 0 : -1},
                 [&] {
                     // The report lookup's Open gives the chosen values, or none. When it gives
                     // none, LastFailure holds the reason for a failure the dialog kept to itself;
                     // an empty reason is treated as a cancel.
                     Outcome o{dialog.Open(), {}};
                     if (!o.chosen)
                         o.quietFailure = dialog.LastFailure();
                     return o;
                 },
                 out, err);
}

int runLookup(const QStringList& args) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    QCommandLineParser p;
    addOptions(p);
    if (const std::optional<int> done = parseCommandLine(p, QStringLiteral("lookup"), args, out, err))
        return *done;
    Request r;
    // readRequest and pluginOptions both run before the application and the session exist, so
    // command-line mistakes end with status 2 without loading the library.
    if (const std::optional<int> refused = readRequest(p, r, err))
        return *refused;
    PluginSession::Options o;
    if (!pluginOptions(p, o, err))
        return 2;

    const auto app = WidgetApplication();
    return guarded(err, [&] {
        // The session's own messages and the statements traced go to the
        // error stream: the output is the choice alone.
        PluginSession session(o, err, false);
        const bool unattended = !r.steps.picture.isEmpty() || r.steps.chooses;
        // The answers object is always built but installed only when unattended. With a display
        // and no steps, the dialogs are left to the user.
        UnattendedDialogs answers(err);
        // Held in an optional so the scope ends with the lambda, after runKind has returned.
        std::optional<ScopedDialogs> scope;
        if (unattended)
            scope.emplace(answers);
        return runKind(r, out, err);
    });
}

} // namespace
} // namespace vorna::host

VORNA_HOST_COMMAND("lookup", "open a search-and-pick dialog of the library over a query", vorna::host::runLookup);
