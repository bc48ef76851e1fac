// The workbook export with rows a workbook cannot take as they come: texts
// that are no UTF-8 or hold characters XML forbids, texts longer than a
// cell, dates outside the spreadsheet's calendar, more rows than a sheet
// holds, and targets that cannot be written. Every workbook is read back by
// openpyxl.

#include "forms/print_form5.h"
#include "forms/xls_writer.h"
#include "grid_data.h"
#include "platform/app/scripted_dialogs.h"
#include "xlsx_reader.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/fsuid.h>
#include <unistd.h>

using namespace vorna;

namespace {

const QString kDone = QStringLiteral("Exportação concluída! \r\n");
const QString kQuestion = QStringLiteral("Deseja visualizar a planilha?");
const QString kFailed = QStringLiteral("Erro ao Gerar Arquivo! Por favor verifique se esta instalado o programa: "
                                       "Office ou OpenOffice.");

class XlsxExportTest : public testing::Test {
protected:
    XlsxExportTest() : data(1) {
        dialogs.setOnUnexpected([](const QString& d) { ADD_FAILURE() << "unexpected dialog: " << d.toStdString(); });
    }

    void exec(const QString& sql) { data.query(sql)->ExecSQL(); }

    // Exports the statement's rows (answering No to opening the workbook)
    // and returns the completion question's text.
    QString exportRows(TF_Print_Form5& form, const QString& sql, const QString& file,
                       const QString& label = QString()) {
        auto q = data.query(sql);
        q->Open();
        if (!label.isEmpty())
            q->Fields(0).setDisplayLabel(label);
        dialogs.clear();
        dialogs.expectMessage(Button::No);
        form.exportar_excel2(q.get(), file);
        if (dialogs.calls().size() != 1)
            return QString();
        EXPECT_EQ(dialogs.calls()[0].caption, QStringLiteral(".:: Processo Concluído ::."));
        return dialogs.calls()[0].text;
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    test::GridData data;
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    ScopedDialogs scope{dialogs};
};

using test::CellAt;
using test::SheetNames;

} // namespace

TEST_F(XlsxExportTest, EveryTextCellIsTextTheWorkbookCanHold) {
    exec(QStringLiteral("create table vorna.textos (n integer, v varchar2(40))"));
    const struct {
        const char* value;  // SQL
        QString shown;      // what the spreadsheet shows
        const char* stored; // the cell's text as stored, where it matters
    } cases[] = {
        // Latin-1 bytes of an old row: the byte that is no UTF-8 is replaced.
        {"cast(x'4fe7' as text)", QStringLiteral("O\uFFFD"), nullptr},
        // A surrogate written as UTF-8 is no character: one per byte.
        {"cast(x'61eda080' as text)", QStringLiteral("a\uFFFD\uFFFD\uFFFD"), nullptr},
        // Characters XML has no place for are left out; tab stays.
        {"cast(x'61efbfbe62' as text)", QStringLiteral("ab"), nullptr},
        {"cast(x'61006263' as text)", QStringLiteral("abc"), nullptr},
        {"cast(x'61010b0962' as text)", QStringLiteral("a\tb"), nullptr},
        // What reads as a character code is kept as typed.
        {"'_x0041_'", QStringLiteral("_x0041_"), "_x005F_x0041_"},
        {"'_x0041_x0042_ e _X0041_'", QStringLiteral("_x0041_x0042_ e _X0041_"),
         "_x005F_x0041_x005F_x0042_ e _X0041_"},
        // Sound text goes on untouched.
        {"'Coração \U0001F600'", QStringLiteral("Coração \U0001F600"), "Coração \U0001F600"},
    };
    int n = 0;
    for (const auto& c : cases)
        exec(QStringLiteral("insert into vorna.textos values (%1, %2)").arg(++n).arg(QString::fromUtf8(c.value)));

    TF_Print_Form5 form;
    const QString file = path(QStringLiteral("textos.xlsx"));
    // The header label comes from the program, with half a surrogate pair.
    const QString label = QStringLiteral("Valor") + QChar(0xD800);
    const QString text = exportRows(form, QStringLiteral("select v from vorna.textos order by n"), file, label);
    // 1 + 3 bytes and the half pair replaced; U+FFFE, NUL, U+0001 and U+000B left out.
    EXPECT_EQ(text, kDone + QStringLiteral("5 caracteres inválidos foram substituídos por \"\uFFFD\".\r\n"
                                           "4 caracteres que a planilha não aceita (como o NUL) foram retirados.\r\n") +
                        kQuestion);

    const QJsonArray rows = test::ReadWorkbook(file)[QStringLiteral("rows")].toArray();
    ASSERT_EQ(rows.size(), 1 + n);
    EXPECT_EQ(CellAt(rows, 0, 0)[QStringLiteral("v")].toString(), QStringLiteral("Valor\uFFFD"));
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(cases[i].value);
        const QJsonObject cell = CellAt(rows, i + 1, 0);
        EXPECT_EQ(cell[QStringLiteral("t")].toString(), QStringLiteral("str"));
        EXPECT_EQ(cell[QStringLiteral("shown")].toString(), cases[i].shown);
        if (cases[i].stored) {
            EXPECT_EQ(cell[QStringLiteral("v")].toString(), QString::fromUtf8(cases[i].stored));
        }
    }

    // Nothing to mend: the question as it always was.
    EXPECT_EQ(exportRows(form, QStringLiteral("select v from vorna.textos where n = 8"), file), kDone + kQuestion);
}

TEST_F(XlsxExportTest, TextsLongerThanACellAreCutAndTheFirstCutCellNamed) {
    exec(QStringLiteral("create table vorna.longos (n integer, v clob)"));
    const QString smile = QStringLiteral("\U0001F600");
    const struct {
        QString value;
        QString shown;  // empty: as written
    } cases[] = {
        {QString(32767, u'a'), {}},
        {QString(40000, u'b'), QString(32767, u'b')},
        // The cut never parts the halves of a pair.
        {QString(32766, u'c') + smile, QString(32766, u'c')},
        {smile.repeated(16384), smile.repeated(16383)},
        // Escaped underscores count as the writer stores them: cut earlier,
        // after 2,520 of them and the underscore of the next.
        {QStringLiteral("_x0041_").repeated(5000), QStringLiteral("_x0041_").repeated(2520) + u'_'},
        {QStringLiteral("curto"), {}},
    };
    int n = 0;
    for (const auto& c : cases) {
        auto insert = data.query(QStringLiteral("insert into vorna.longos values (:n, :v)"));
        insert->ParamByName(QStringLiteral("n")).setAsInteger(++n);
        insert->ParamByName(QStringLiteral("v")).setAsString(c.value);
        insert->ExecSQL();
    }
    TF_Print_Form5 form;
    const QString file = path(QStringLiteral("longos.xlsx"));
    const QString text = exportRows(form, QStringLiteral("select n, v from vorna.longos order by n"), file);
    EXPECT_EQ(text, kDone + QStringLiteral("4 células com mais de 32.767 caracteres foram cortadas (a primeira: B3).\r\n") +
                        kQuestion);
    const QJsonArray rows = test::ReadWorkbook(file)[QStringLiteral("rows")].toArray();
    ASSERT_EQ(rows.size(), 1 + n);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i + 1);
        const QString shown = CellAt(rows, i + 1, 1)[QStringLiteral("shown")].toString();
        EXPECT_EQ(shown.size(), (cases[i].shown.isNull() ? cases[i].value : cases[i].shown).size());
        EXPECT_TRUE(shown == (cases[i].shown.isNull() ? cases[i].value : cases[i].shown));
    }

    // One cut cell is named as the only one.
    exec(QStringLiteral("delete from vorna.longos where n <> 2"));
    EXPECT_EQ(exportRows(form, QStringLiteral("select v from vorna.longos"), file),
              kDone + QStringLiteral("1 célula com mais de 32.767 caracteres foi cortada (A2).\r\n") + kQuestion);
}

TEST_F(XlsxExportTest, DatesTheSpreadsheetCalendarCannotHoldAreWrittenAsText) {
    exec(QStringLiteral("create table vorna.datas (n integer, dia date, momento datetime)"));
    const struct {
        const char* day;
        const char* moment;
        const char* type;
        const char* dayShown;     // the text, or the date read back
        const char* momentShown;
    } cases[] = {
        // Before the calendar's first day: text that looks as the cell would.
        {"1899-12-31", "1899-12-31 23:59:00", "str", "31/12/1899", "31/12/1899 23:59"},
        {"1800-01-01", "1800-01-01 08:05:30", "str", "01/01/1800", "01/01/1800 08:05"},
        // Its first days, its 29/02/1900 counted as the spreadsheets read it.
        {"1900-01-01", "1900-01-01 00:00:00", "datetime", "1900-01-01T00:00:00", "1900-01-01T00:00:00"},
        {"1900-02-28", "1900-02-28 12:00:00", "datetime", "1900-02-28T00:00:00", "1900-02-28T12:00:00"},
        {"1900-03-01", "1900-03-01 06:00:00", "datetime", "1900-03-01T00:00:00", "1900-03-01T06:00:00"},
        {"2026-12-17", "2026-12-17 04:30:00", "datetime", "2026-12-17T00:00:00", "2026-12-17T04:30:00"},
    };
    int n = 0;
    for (const auto& c : cases)
        exec(QStringLiteral("insert into vorna.datas values (%1, '%2', '%3')")
                 .arg(++n)
                 .arg(QLatin1String(c.day), QLatin1String(c.moment)));
    TF_Print_Form5 form;
    const QString file = path(QStringLiteral("datas.xlsx"));
    EXPECT_EQ(exportRows(form, QStringLiteral("select dia, momento from vorna.datas order by n"), file),
              kDone + kQuestion);
    const QJsonArray rows = test::ReadWorkbook(file)[QStringLiteral("rows")].toArray();
    ASSERT_EQ(rows.size(), 1 + n);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(cases[i].moment);
        const QJsonObject day = CellAt(rows, i + 1, 0);
        const QJsonObject moment = CellAt(rows, i + 1, 1);
        EXPECT_EQ(day[QStringLiteral("t")].toString(), QLatin1String(cases[i].type));
        EXPECT_EQ(moment[QStringLiteral("t")].toString(), QLatin1String(cases[i].type));
        EXPECT_EQ(day[QStringLiteral("v")].toString(), QLatin1String(cases[i].dayShown));
        EXPECT_EQ(moment[QStringLiteral("v")].toString(), QLatin1String(cases[i].momentShown));
    }
}

TEST_F(XlsxExportTest, RowsBeyondASheetGoOnInNumberedSheets) {
    exec(QStringLiteral("create table vorna.linhas (n integer, nome varchar2(20))"));
    for (int n = 1; n <= 5; ++n)
        exec(QStringLiteral("insert into vorna.linhas values (%1, 'linha %1')").arg(n));
    const struct {
        int rowLimit;
        QStringList sheets;
        QList<QList<int>> rows;  // the numbers on each sheet, under its header
        QString notice;
    } cases[] = {
        {6, {"Relatório", "Sheet2"}, {{1, 2, 3, 4, 5}}, {}},
        {4, {"Relatório", "Relatório 2", "Sheet2"}, {{1, 2, 3}, {4, 5}},
         QStringLiteral("As linhas além de 4 continuam na planilha \"Relatório 2\".\r\n")},
        {2, {"Relatório", "Relatório 2", "Relatório 3", "Relatório 4", "Relatório 5", "Sheet2"}, {{1}, {2}, {3}, {4}, {5}},
         QStringLiteral("As linhas além de 2 continuam nas planilhas \"Relatório 2\" a \"Relatório 5\".\r\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rowLimit);
        TF_Print_Form5 form;
        form.XLS = std::make_unique<TXlsWriter>(c.rowLimit);
        const QString file = path(QStringLiteral("linhas%1.xlsx").arg(c.rowLimit));
        EXPECT_EQ(exportRows(form, QStringLiteral("select n, nome from vorna.linhas order by n"), file),
                  kDone + c.notice + kQuestion);
        const QJsonObject book = test::ReadWorkbook(file);
        EXPECT_EQ(SheetNames(book), c.sheets);
        QList<QJsonArray> sheets{book[QStringLiteral("rows")].toArray()};
        for (const QJsonValue& other : book[QStringLiteral("others")].toArray())
            sheets << other.toArray();
        for (int s = 0; s < c.rows.size(); ++s) {
            SCOPED_TRACE(s);
            ASSERT_EQ(sheets[s].size(), 1 + c.rows[s].size());
            EXPECT_EQ(CellAt(sheets[s], 0, 0)[QStringLiteral("v")].toString(), QStringLiteral("N"));
            EXPECT_EQ(CellAt(sheets[s], 0, 1)[QStringLiteral("v")].toString(), QStringLiteral("NOME"));
            for (int r = 0; r < c.rows[s].size(); ++r) {
                EXPECT_EQ(CellAt(sheets[s], r + 1, 0)[QStringLiteral("v")].toInt(), c.rows[s][r]);
                EXPECT_EQ(CellAt(sheets[s], r + 1, 1)[QStringLiteral("v")].toString(),
                          QStringLiteral("linha %1").arg(c.rows[s][r]));
            }
        }
        // The sheet the export added comes last, empty.
        for (const QJsonValue& row : sheets.last())
            for (const QJsonValue& cell : row.toArray())
                EXPECT_EQ(cell.toObject()[QStringLiteral("t")].toString(), QStringLiteral("empty"));
    }

    // A cut cell on a later sheet is named with its sheet.
    exec(QStringLiteral("update vorna.linhas set nome = '%1' where n = 5").arg(QString(32768, u'x')));
    TF_Print_Form5 form;
    form.XLS = std::make_unique<TXlsWriter>(4);
    const QString file = path(QStringLiteral("cortada.xlsx"));
    EXPECT_EQ(exportRows(form, QStringLiteral("select n, nome from vorna.linhas order by n"), file),
              kDone + QStringLiteral("1 célula com mais de 32.767 caracteres foi cortada ('Relatório 2'!B3).\r\n"
                                     "As linhas além de 4 continuam na planilha \"Relatório 2\".\r\n") +
                  kQuestion);
    const QJsonObject book = test::ReadWorkbook(file);
    EXPECT_EQ(CellAt(book[QStringLiteral("others")].toArray().at(0).toArray(), 2, 1)[QStringLiteral("v")]
                  .toString()
                  .size(),
              32767);
}

// The rows are read in one forward pass whatever the query, and the query
// is left fit to use: one holding its first row only walks forward itself
// and reads its rows anew when it goes back; one holding more (a grid shows
// them) is left as it was while a copy of it is read.
TEST_F(XlsxExportTest, RowsAreReadInOneForwardPassWithoutTheQueryKeepingThem) {
    exec(QStringLiteral("create table vorna.fluxo (n integer, nome varchar2(20), dia date)"));
    for (int n = 1; n <= 40; ++n)
        exec(QStringLiteral("insert into vorna.fluxo values (%1, 'linha %1', '2026-01-%2')")
                 .arg(n)
                 .arg(n % 28 + 1, 2, 10, QLatin1Char('0')));
    enum class Kind { Fresh, ShownInAGrid, ForwardOnly, AllFetched, ChangedInMemory, WithParameter };
    const struct {
        const char* name;
        Kind kind;
        int firstRow;  // N of the first row exported
        int fetched;   // rows the query holds afterwards
        int recNo;     // the row it stands on afterwards
    } cases[] = {
        {"freshly opened", Kind::Fresh, 1, 1, 40},
        {"rows shown in a grid", Kind::ShownInAGrid, 1, 6, 1},
        {"forward-only", Kind::ForwardOnly, 1, 1, 40},
        {"every row already in", Kind::AllFetched, 1, 40, 40},
        {"a row changed in memory", Kind::ChangedInMemory, 1, 40, 40},
        {"bound parameter", Kind::WithParameter, 11, 1, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto q = data.query(c.kind == Kind::WithParameter
                                ? QStringLiteral("select n, nome, dia from vorna.fluxo where n > :desde order by n")
                                : QStringLiteral("select n, nome, dia from vorna.fluxo order by n"));
        if (c.kind == Kind::WithParameter)
            q->ParamByName(QStringLiteral("desde")).setAsInteger(10);
        q->setUniDirectional(c.kind == Kind::ForwardOnly);
        q->Open();
        q->Fields(1).setDisplayLabel(QStringLiteral("Nome do item"));
        if (c.kind == Kind::AllFetched) {
            ASSERT_EQ(q->RecordCount(), 40);
        }
        if (c.kind == Kind::ShownInAGrid) {
            ASSERT_EQ(q->fetchMore(5), 5);
        }
        if (c.kind == Kind::ChangedInMemory)
            q->Fields(1).setAsString(QStringLiteral("mudada"));

        TF_Print_Form5 form;
        const QString file = path(QStringLiteral("fluxo.xlsx"));
        dialogs.clear();
        dialogs.expectMessage(Button::No);
        form.exportar_excel2(q.get(), file);
        ASSERT_EQ(dialogs.calls().size(), 1);
        EXPECT_EQ(dialogs.calls()[0].text, kDone + kQuestion);

        const QJsonArray rows = test::ReadWorkbook(file)[QStringLiteral("rows")].toArray();
        const int count = 40 - c.firstRow + 1;
        ASSERT_EQ(rows.size(), 1 + count);
        EXPECT_EQ(CellAt(rows, 0, 1)[QStringLiteral("v")].toString(), QStringLiteral("Nome do item"));
        for (int i = 0; i < count; ++i) {
            const int n = c.firstRow + i;
            EXPECT_EQ(CellAt(rows, i + 1, 0)[QStringLiteral("v")].toInt(), n);
            const QString name = c.kind == Kind::ChangedInMemory && n == 1 ? QStringLiteral("mudada")
                                                                          : QStringLiteral("linha %1").arg(n);
            EXPECT_EQ(CellAt(rows, i + 1, 1)[QStringLiteral("v")].toString(), name) << n;
            EXPECT_EQ(CellAt(rows, i + 1, 2)[QStringLiteral("v")].toString(),
                      QStringLiteral("2026-01-%1T00:00:00").arg(n % 28 + 1, 2, 10, QLatin1Char('0')))
                << n;
        }
        EXPECT_EQ(q->fetchedCount(), c.fetched);
        EXPECT_EQ(q->RecNo(), c.recNo);
        if (c.kind != Kind::ForwardOnly) {
            // Going back finds every row again.
            q->First();
            EXPECT_EQ(q->Fields(0).AsInteger(), c.firstRow);
            EXPECT_EQ(q->RecordCount(), count);
            q->setRecNo(2);
            EXPECT_EQ(q->Fields(0).AsInteger(), c.firstRow + 1);
        }
    }
}

namespace {

// File access as an ordinary user for the scope: a superuser writes into
// any folder.
class OrdinaryUserFiles {
public:
    OrdinaryUserFiles() : superuser_(::geteuid() == 0) {
        if (superuser_)
            ::setfsuid(65534);
    }
    ~OrdinaryUserFiles() {
        if (superuser_)
            ::setfsuid(0);
    }
    OrdinaryUserFiles(const OrdinaryUserFiles&) = delete;
    OrdinaryUserFiles& operator=(const OrdinaryUserFiles&) = delete;

private:
    bool superuser_;
};

} // namespace

TEST_F(XlsxExportTest, AFailedExportSaysWhyOnTheBoxsSecondLine) {
    // A folder everyone may enter and nobody but its owner may write to.
    const QString readOnly = path(QStringLiteral("somente-leitura"));
    ASSERT_TRUE(QDir().mkpath(readOnly));
    const auto enter = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther | QFile::ReadOwner | QFile::ReadGroup |
                       QFile::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(dir.path(), enter | QFile::WriteOwner));
    ASSERT_TRUE(QFile::setPermissions(readOnly, enter));
    const struct {
        QString file;
        QString folder;  // the reason names it
    } cases[] = {
        {path(QStringLiteral("nao-existe/planilha.xlsx")), path(QStringLiteral("nao-existe"))},
        {readOnly + QStringLiteral("/planilha.xlsx"), readOnly},
    };
    TF_Print_Form5 form;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        auto q = data.query(QStringLiteral("select * from vorna.produtos"));
        q->Open();
        dialogs.clear();
        dialogs.expectMessage(Button::Ok);
        {
            OrdinaryUserFiles user;
            form.exportar_excel2(q.get(), c.file);
        }
        ASSERT_EQ(dialogs.calls().size(), 1);
        EXPECT_EQ(dialogs.calls()[0].kind, MessageKind::Information);
        const QStringList lines = dialogs.calls()[0].text.split(QStringLiteral("\r\n"));
        ASSERT_EQ(lines.size(), 2) << dialogs.calls()[0].text.toStdString();
        EXPECT_EQ(lines[0], kFailed);
        EXPECT_TRUE(lines[1].contains(c.folder)) << lines[1].toStdString();
        EXPECT_FALSE(QFile::exists(c.file));
    }
    QFile::setPermissions(readOnly, enter | QFile::WriteOwner);
}
