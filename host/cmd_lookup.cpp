// vorna-host lookup: opens one of the library's search-and-pick dialogs over
// a statement on the demo database, with the library attached (the dialogs'
// queries run on the session the library adopted), and prints the value(s)
// the user chose.

#include "host/command.h"
#include "host/demo_session.h"
#include "host/plugin_options.h"
#include "host/unattended.h"
#include "lookup/pesquisa_global.h"
#include "lookup/pesquisa_global2.h"
#include "lookup/pesquisa_global5.h"
#include "lookup/pesquisa_global5_report.h"
#include "platform/core/exception.h"
#include "platform/db/query.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTextStream>
#include <optional>

namespace vorna::host {
namespace {

const char* const kKinds = "global, global2, global5 or report";

void printValue(QTextStream& out, const QVariant& value) {
    if (value.isNull())
        out << "vorna-host: nothing chosen (cancelled)\n";
    else
        out << value.toString() << "\n";
}

int runLookup(const QStringList& args) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Opens a search-and-pick dialog of the library over a statement on the demo\n"
        "database and prints the value the user chose (one a line for a multiple\n"
        "choice), or that the user cancelled. KIND is one of:\n"
        "  global   the simple lookup: the statement compares a column with the text\n"
        "           parameter :WordSearch (use --word-search to show the search panel)\n"
        "  global2  the predicate lookup without a first order\n"
        "  global5  the predicate lookup the price report uses (a search that leaves\n"
        "           one row chooses it)\n"
        "  report   the multi-select report lookup (--multiple: the statement's first\n"
        "           column is SEL, 0 or 1; --active COLUMN: the active-flag column)\n"
        "Without a display use --preview-png FILE: the dialog is shown, its picture\n"
        "saved and the dialog cancelled.\n\n"
        "Examples:\n"
        "  vorna-host lookup global5 --sql \"select codigo_produto \\\"Código\\\", descricao \\\"Descrição\\\"\n"
        "      from vorna_mat.produto\"\n"
        "  vorna-host lookup report --multiple --result 1 --sql \"select 0 sel, codigo_tabela, descricao\n"
        "      from vorna_ven.tabela_preco\""));
    p.addHelpOption();
    p.addPositionalArgument(QStringLiteral("KIND"), QString::fromLatin1(kKinds));
    p.addOption({QStringLiteral("sql"), QStringLiteral("The statement to pick from."), QStringLiteral("STATEMENT")});
    p.addOption({QStringLiteral("result"), QStringLiteral("Column whose value is returned, from 1 (default 1)."),
                 QStringLiteral("N"), QStringLiteral("1")});
    p.addOption({QStringLiteral("field"), QStringLiteral("Column preselected for searching, from 1 (default 2)."),
                 QStringLiteral("N"), QStringLiteral("2")});
    p.addOption({QStringLiteral("operator"),
                 QStringLiteral("Operator preselected, from 1 (default: \"Contendo\", 3; 1 for global2)."),
                 QStringLiteral("N")});
    p.addOption({QStringLiteral("style"), QStringLiteral("single (list only) or search (default)."),
                 QStringLiteral("STYLE"), QStringLiteral("search")});
    p.addOption({QStringLiteral("order"), QStringLiteral("global5: a column to sort by at first."), QStringLiteral("NAME")});
    p.addOption({QStringLiteral("word-search"), QStringLiteral("global: show the search panel.")});
    p.addOption({QStringLiteral("multiple"), QStringLiteral("report: tick several rows.")});
    p.addOption({QStringLiteral("active"), QStringLiteral("report: the active-flag column (1 active, 0 inactive)."),
                 QStringLiteral("COLUMN")});
    p.addOption({QStringLiteral("preview-png"),
                 QStringLiteral("Save a picture of the dialog to FILE and cancel it."), QStringLiteral("FILE")});
    addPluginOptions(p);
    if (const std::optional<int> done = parseCommandLine(p, QStringLiteral("lookup"), args, out, err))
        return *done;
    const QStringList positional = p.positionalArguments();
    const QString kind = positional.value(0);
    if (positional.size() != 1 ||
        !QStringList{"global", "global2", "global5", "report"}.contains(kind)) {
        err << "vorna-host lookup: give one kind: " << kKinds << "\n";
        return 2;
    }
    const QString sql = p.value(QStringLiteral("sql"));
    if (sql.trimmed().isEmpty()) {
        err << "vorna-host lookup: --sql needs the statement to pick from\n";
        return 2;
    }
    const auto number = [&](const char* option, int fallback, int& value) {
        const QString text = p.value(QLatin1String(option));
        if (text.isEmpty()) {
            value = fallback;
            return true;
        }
        bool ok = false;
        value = text.toInt(&ok);
        if (!ok || value < 1) {
            err << "vorna-host lookup: --" << option << " needs a number from 1\n";
            return false;
        }
        return true;
    };
    int result = 1, field = 2, op = 3;
    if (!number("result", 1, result) || !number("field", 2, field) ||
        !number("operator", kind == QLatin1String("global2") ? 1 : 3, op))
        return 2;
    const QString styleText = p.value(QStringLiteral("style"));
    if (styleText != QLatin1String("single") && styleText != QLatin1String("search")) {
        err << "vorna-host lookup: --style takes single or search\n";
        return 2;
    }
    const pgStyle style = styleText == QLatin1String("single") ? pgStyle::pgSingle : pgStyle::pgWordSearch;
    const QString picture = p.value(QStringLiteral("preview-png"));
    if (p.isSet(QStringLiteral("preview-png")) && picture.isEmpty()) {
        err << "vorna-host lookup: --preview-png needs a file name\n";
        return 2;
    }
    if (picture.isEmpty() && !HasDisplay()) {
        err << "vorna-host lookup: the dialog needs a display; use --preview-png FILE on this machine\n";
        return 2;
    }
    PluginSession::Options o;
    if (!pluginOptions(p, o, err))
        return 2;

    const auto app = WidgetApplication();
    return guarded(err, [&] {
        PluginSession session(o, out, false);
        std::optional<ModalWindowSnapshot> snapshot;
        if (!picture.isEmpty())
            snapshot.emplace(picture);
        if (kind == QLatin1String("global")) {
            TF_PesquisaGlobal dialog;
            dialog.Query->SQL().setText(sql);
            dialog.ResultField = result;
            dialog.WordSearch = p.isSet(QStringLiteral("word-search"));
            printValue(out, dialog.Open());
        } else if (kind == QLatin1String("global2")) {
            TF_PesquisaGlobal2 dialog;
            printValue(out, dialog.Open(sql, result, field, op, style));
        } else if (kind == QLatin1String("global5")) {
            TF_PesquisaGlobal5 dialog;
            printValue(out, dialog.Open(sql, result, field, op, style, p.value(QStringLiteral("order"))));
        } else {
            TF_PesquisaGlobal5Report dialog;
            TParametrosPesquisa& params = dialog.parametrosPesquisa;
            params.Sql = sql;
            params.ResultField = result;
            params.DefaultField = field;
            params.DefaultOperator = op;
            params.nomeCampoAtivo = p.value(QStringLiteral("active")).toUpper();
            params.utilizaMultiplasSelecao = p.isSet(QStringLiteral("multiple"));
            const auto chosen = dialog.Open();
            if (!chosen)
                out << "vorna-host: nothing chosen (cancelled)\n";
            else
                for (const QString& value : *chosen)
                    out << value << "\n";
        }
        if (snapshot) {
            if (!snapshot->error().isEmpty())
                throw Exception(QStringLiteral("Cannot write %1: %2").arg(picture, snapshot->error()));
            if (!snapshot->saved())
                throw Exception(QStringLiteral("the dialog was not shown, so no picture was saved"));
            out << "vorna-host: picture of the dialog saved to " << picture << "\n";
        }
        return 0;
    });
}

} // namespace
} // namespace vorna::host

VORNA_HOST_COMMAND("lookup", "open a search-and-pick dialog of the library over a statement", vorna::host::runLookup);
