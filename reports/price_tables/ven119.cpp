#include "reports/price_tables/ven119.h"

#include "platform/report/report.h"
#include "platform/report/report_band.h"
#include "platform/report/report_items.h"

#include <array>

namespace vorna {

namespace {

constexpr int kTables = 7;

QString two(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Stock of one product by the company's commercial stock mode: the stock
// routine's balance ('S'), the open entry lots ('F', 'C'), else nothing.
// Lots are counted for the report's company only: warehouse codes belong to
// a company, so "every warehouse" means every warehouse of that company.
QStringList stockColumn(const char* balanceColumn, const char* lotsValue, const char* alias)
{
    return {
        QStringLiteral("               CASE WHEN P.FORMA_ESTOQUE_COMERCIAL = 'S' THEN"),
        QStringLiteral("                      (SELECT S.%1").arg(QLatin1String(balanceColumn)),
        QStringLiteral("                         FROM TABLE(VORNA_MAT.PKG_SALDO_ESTOQUE.PPL_SALDO_ESTOQUE_ATUAL("
                       ":CODIGO_EMPRESA, :CODIGO_ALMOXARIFADO, PR.CODIGO_MATERIAL, TRUNC(SYSDATE))) S)"),
        QStringLiteral("                    WHEN P.FORMA_ESTOQUE_COMERCIAL IN ('F', 'C') THEN"),
        QStringLiteral("                      (SELECT %1").arg(QLatin1String(lotsValue)),
        QStringLiteral("                         FROM VORNA_PCP.LOTE_ENTRADA L"),
        QStringLiteral("                        WHERE L.SEQUENCIAL_PRODUTO = PR.SEQUENCIAL_PRODUTO"),
        QStringLiteral("                          AND L.CODIGO_EMPRESA = :CODIGO_EMPRESA"),
        QStringLiteral("                          AND L.CANCELADO = 0"),
        QStringLiteral("                          AND L.EXPEDIDO = 0"),
        QStringLiteral("                          AND (L.CODIGO_ALMOXARIFADO = :CODIGO_ALMOXARIFADO"
                       " OR :CODIGO_ALMOXARIFADO = 0))"),
        QStringLiteral("                    ELSE 0"),
        QStringLiteral("               END %1,").arg(QLatin1String(alias)),
    };
}

// Layout of the page, in millimetres from the left margin.
constexpr double kPrintableWidth = 297.1 - 2 * 6.35;
constexpr double kRuleWeight = 0.75;

// The seven price columns: the title box, the price field.
constexpr std::array<double, kTables> kPriceBoxLeft = {164.3, 181.3, 198.5, 215.7, 232.9, 250.1, 267.3};
constexpr std::array<double, kTables> kPriceLeft = {167.5, 184.2, 201.3, 218.5, 236.0, 253.7, 270.7};
constexpr double kPriceBoxWidth = 17.5;
constexpr double kPriceWidth = 12.2;
// The rules between the stock, unit and price columns, and the one closing
// the last price column (the right edge of the "Tabela Preço" group box).
constexpr std::array<double, 11> kDetailRules = {116.9, 132.8, 151.4, 164.3, 181.2, 198.4,
                                                 215.6, 232.8, 250.0, 267.2, 164.3 + 120.4};

constexpr double kTextHeight8 = 3.5;  // one line of 8 pt text

// A rule across the whole printable width at `top`.
void addRule(TppBand& band, double top)
{
    auto& line = band.Add<TppLine>();
    line.setBounds(0, top, kPrintableWidth, 0);
    line.Position = TppLinePosition::lpTop;
    line.Weight = kRuleWeight;
}

TppShape& addBox(TppBand& band, double left, double top, double width, double height)
{
    auto& box = band.Add<TppShape>();
    box.setBounds(left, top, width, height);
    box.PenWeight = kRuleWeight;
    return box;
}

void buildHeader(TppBand& header, TppImage*& logo)
{
    const QFont bold8 = ReportFont(8, true);
    header.Height = 40.5;

    logo = &header.Add<TppImage>(QStringLiteral("ppImage1"));
    logo->setBounds(1.1, 0, 47.9, 16.1);
    logo->Stretch = true;
    logo->Center = true;

    header.AddLabel(QStringLiteral("Relatório Múltiplas Tabelas Preço"), QRectF(190.2, 9.8, 88.6, 6.6),
                    ReportFont(16, true), TppTextAlignment::taRightJustified);
    addRule(header, 17.5);

    auto& codeBox = header.Add<TppShape>(QStringLiteral("ppShapeCodigo"));
    codeBox.setBounds(268.0, 24.6, 15.9, 6.4);
    codeBox.Brush = ColorFromTColor(15658734);
    codeBox.PenWeight = 0;
    header.AddLabel(QStringLiteral("VEN119"), QRectF(268.0, 25.7, 15.4, 4.1), ReportFont(10, true),
                    TppTextAlignment::taRightJustified);

    header.AddLabel(QStringLiteral("Empresa:"), QRectF(1.3, 22.8, 15.9, kTextHeight8), ReportFont(8),
                    TppTextAlignment::taRightJustified);
    header.AddDBText(QStringLiteral("P_EMPRESA"), QRectF(17.7, 22.8, 78.6, kTextHeight8),
                     ReportFont(8, false, true));
    addRule(header, 31.2);

    // Group boxes over the stock and the price columns.
    addBox(header, 116.9, 31.2, 47.6, 5.0);
    header.AddLabel(QStringLiteral("Estoque"), QRectF(116.9, 31.9, 47.6, kTextHeight8), bold8,
                    TppTextAlignment::taCentered);
    addBox(header, 164.3, 31.2, 120.4, 5.0);
    header.AddLabel(QStringLiteral("Tabela Preço"), QRectF(164.3, 31.9, 120.4, kTextHeight8), bold8,
                    TppTextAlignment::taCentered);

    // Column titles; the boxed ones reach down to the band's bottom rule.
    constexpr double titleTop = 36.5;
    constexpr double boxTop = 31.2 + 5.0;
    constexpr double boxHeight = 40.5 - boxTop;
    addBox(header, 117.0, boxTop, 16.1, boxHeight);
    addBox(header, 132.8, boxTop, 18.8, boxHeight);
    addBox(header, 151.3, boxTop, 13.2, boxHeight);
    // Right-aligned titles end where the values under them end.
    header.AddLabel(QStringLiteral("Código"), QRectF(3.4, titleTop, 1.3 + 12.4 - 3.4, kTextHeight8), bold8,
                    TppTextAlignment::taRightJustified);
    header.AddLabel(QStringLiteral("Produto"), QRectF(17.7, titleTop, 65.4, kTextHeight8), bold8);
    header.AddLabel(QStringLiteral("Marca"), QRectF(86.5, titleTop, 24.3, kTextHeight8), bold8);
    header.AddLabel(QStringLiteral("Volumes"), QRectF(118.5, titleTop, 119.6 + 12.2 - 118.5, kTextHeight8),
                    bold8, TppTextAlignment::taRightJustified);
    header.AddLabel(QStringLiteral("Qtde."), QRectF(141.8, titleTop, 134.7 + 14.8 - 141.8, kTextHeight8),
                    bold8, TppTextAlignment::taRightJustified);
    header.AddLabel(QStringLiteral("Und."), QRectF(155.3, titleTop, 8.5, kTextHeight8), bold8);

    // Each price column is titled with its table's number, a field of the data.
    for (int n = 0; n < kTables; ++n) {
        addBox(header, kPriceBoxLeft[n], boxTop, kPriceBoxWidth, boxHeight);
        const double left = kPriceBoxLeft[n] + 1.0;
        auto& title = header.AddDBText(QStringLiteral("NUMERO_TABELA_") + two(n + 1),
                                       QRectF(left, titleTop, kPriceLeft[n] + kPriceWidth - left, kTextHeight8),
                                       bold8, TppTextAlignment::taRightJustified);
        title.Name = QStringLiteral("ppDBTextTabela") + QString::number(n + 1);
    }
    addRule(header, header.Height);  // closes the band at its bottom
}

void buildDetail(TppBand& detail)
{
    const QFont plain8 = ReportFont(8);
    detail.Height = 4.0;
    constexpr double top = 0.3;
    const auto right = TppTextAlignment::taRightJustified;
    detail.AddDBText(QStringLiteral("CODIGO_PRODUTO"), QRectF(1.3, top, 12.4, kTextHeight8), plain8, right);
    detail.AddDBText(QStringLiteral("DESCRICAO_PRODUTO"), QRectF(17.7, top, 65.4, kTextHeight8), plain8);
    detail.AddDBText(QStringLiteral("DESCRICAO_MARCA"), QRectF(86.5, top, 24.3, kTextHeight8), plain8);
    detail.AddDBText(QStringLiteral("ESTOQUE_VOLUME"), QRectF(119.6, top, 12.2, kTextHeight8), plain8, right,
                     QStringLiteral("#,0;-#,0"));
    detail.AddDBText(QStringLiteral("ESTOQUE_PESO"), QRectF(134.7, top, 14.8, kTextHeight8), plain8, right,
                     QStringLiteral("#,0.000;-#,0.000"));
    detail.AddDBText(QStringLiteral("CODIGO_UNIDADE_MEDIDA"), QRectF(152.7, top, 10.1, kTextHeight8), plain8,
                     TppTextAlignment::taCentered);
    for (int n = 0; n < kTables; ++n) {
        detail.AddDBText(QStringLiteral("PRECO_TABELA_") + two(n + 1),
                         QRectF(kPriceLeft[n], top, kPriceWidth, kTextHeight8), plain8, right,
                         QStringLiteral("#,0.0000;-#,0.0000"));
    }
    for (double x : kDetailRules) {
        auto& rule = detail.Add<TppLine>();
        rule.setBounds(x, 0, 0.3, detail.Height);
        rule.Position = TppLinePosition::lpLeft;
        rule.Weight = kRuleWeight;
        rule.ParentHeight = true;
    }
}

void buildFooter(TppBand& footer)
{
    const QFont plain8 = ReportFont(8);
    footer.Height = 4.2;
    constexpr double top = 0.6;
    addRule(footer, 0);
    footer.AddLabel(QStringLiteral("TAVRELIN Software"), QRectF(0, top, 60.0, kTextHeight8), plain8);
    footer.AddLabel(QStringLiteral("Usuário:"), QRectF(119.1, top, 11.6, kTextHeight8), plain8);
    footer.AddDBText(QStringLiteral("P_USUARIO"), QRectF(131.0, top, 60.0, kTextHeight8), plain8);
    footer.AddLabel(QStringLiteral("Emissão"), QRectF(227.8, top, 11.6, kTextHeight8), plain8);
    auto& printed = footer.Add<TppSystemVariable>(QStringLiteral("ppSystemVariableEmissao"));
    printed.setBounds(239.6, top, 24.0, kTextHeight8);
    printed.Font = plain8;
    printed.VarType = TppVarType::vtPrintDateTime;
    printed.DisplayFormat = QStringLiteral("dd/mm/yyyy h:nn");
    footer.AddLabel(QStringLiteral("Pagina"), QRectF(268.3, top, 9.6, kTextHeight8), plain8);
    auto& pageNo = footer.Add<TppSystemVariable>(QStringLiteral("ppSystemVariablePagina"));
    pageNo.setBounds(277.9, top, kPrintableWidth - 277.9, kTextHeight8);
    pageNo.Font = plain8;
    pageNo.Alignment = TppTextAlignment::taRightJustified;
    pageNo.VarType = TppVarType::vtPageNo;
}

} // namespace

QStringList Ven119Statement()
{
    QStringList sql;
    // One row a product and combination of its prices, with its stock. Each
    // table's number heads its column on every row, also where the product
    // has no price in it: the largest number among the rows the report
    // lists, which is the table's number when one of its items is of a
    // catalogued product (such an item always gives a row), blank
    // otherwise. Worked out once for the statement rather than as an
    // analytic maximum, which holds every row until the last is read; and
    // each table's items are reached through the index on table and product
    // rather than joined as a whole list.
    // The stock columns stand beside the others in the one DISTINCT select:
    // they follow from columns already in it (the product, its material,
    // the company's stock mode), so they add no row; and the engine hands
    // each row on once instead of copying it out of an inner select.
    sql << QStringLiteral("SELECT /*VEN119*/ DISTINCT");
    sql << QStringLiteral("               PR.CODIGO_PRODUTO,");
    sql << QStringLiteral("               PR.DESCRICAO DESCRICAO_PRODUTO,");
    for (int n = 1; n <= kTables; ++n) {
        sql << QStringLiteral("               (SELECT MAX(T.NUMERO_TABELA)");
        sql << QStringLiteral("                  FROM VORNA_VEN.TABELA_PRECO T");
        sql << QStringLiteral("                 WHERE T.NUMERO_TABELA = :TABELA%1").arg(n);
        sql << QStringLiteral("                   AND T.CODIGO_EMPRESA = :CODIGO_EMPRESA");
        sql << QStringLiteral("                   AND EXISTS (SELECT 1");
        sql << QStringLiteral("                                 FROM VORNA_VEN.ITEM_PRECO IT");
        sql << QStringLiteral("                                      INNER JOIN VORNA_VEN.PRODUTO PRD"
                              " ON PRD.SEQUENCIAL_PRODUTO = IT.SEQUENCIAL_PRODUTO");
        sql << QStringLiteral("                                WHERE IT.SEQUENCIAL_TABELA_PRECO = T.SEQUENCIAL_TABELA_PRECO))"
                              " NUMERO_TABELA_%1,").arg(two(n));
        sql << QStringLiteral("               T%1.PRECO PRECO_TABELA_%2,").arg(n).arg(two(n));
    }
    sql << QStringLiteral("               M.DESCRICAO DESCRICAO_MARCA,");
    sql << QStringLiteral("               PR.CODIGO_UNIDADE_MEDIDA,");
    sql << QStringLiteral("               P.FORMA_ESTOQUE_COMERCIAL,");
    sql << QStringLiteral("               PR.CODIGO_MATERIAL,");
    sql << QStringLiteral("               PR.SEQUENCIAL_PRODUTO,");
    sql << QStringLiteral("               :CODIGO_EMPRESA || ' - ' || EMP.RAZAO_SOCIAL P_EMPRESA,");
    sql << stockColumn("PESO", "NVL(SUM(L.PESO), 0)", "ESTOQUE_PESO");
    sql << stockColumn("QUANTIDADE", "COUNT(*)", "ESTOQUE_VOLUME");
    sql << QStringLiteral("               TRIM(USER) P_USUARIO");
    sql << QStringLiteral("          FROM VORNA_VEN.PRODUTO PR");
    sql << QStringLiteral("               LEFT OUTER JOIN VORNA_MAT.MARCA M ON M.CODIGO_MARCA = PR.CODIGO_MARCA");
    sql << QStringLiteral("               INNER JOIN VORNA_VEN.PARAMETROS P ON P.CODIGO_EMPRESA = :CODIGO_EMPRESA");
    sql << QStringLiteral("               INNER JOIN VORNA_FIS.EMPRESA EMP ON EMP.CODIGO_EMPRESA = :CODIGO_EMPRESA");
    // Tn: the product's items in the company's tables of number TABELAn.
    for (int n = 1; n <= kTables; ++n) {
        sql << QStringLiteral("               LEFT OUTER JOIN VORNA_VEN.ITEM_PRECO T%1").arg(n);
        sql << QStringLiteral("                 ON T%1.SEQUENCIAL_PRODUTO = PR.SEQUENCIAL_PRODUTO").arg(n);
        sql << QStringLiteral("                AND T%1.SEQUENCIAL_TABELA_PRECO IN (SELECT T.SEQUENCIAL_TABELA_PRECO").arg(n);
        sql << QStringLiteral("                                                      FROM VORNA_VEN.TABELA_PRECO T");
        sql << QStringLiteral("                                                     WHERE T.NUMERO_TABELA = :TABELA%1").arg(n);
        sql << QStringLiteral("                                                       AND T.CODIGO_EMPRESA = :CODIGO_EMPRESA)");
    }
    QString kept = QStringLiteral("         WHERE (");
    for (int n = 1; n <= kTables; ++n) {
        if (n > 1)
            kept += QStringLiteral(" OR ");
        kept += QStringLiteral("T%1.SEQUENCIAL_PRODUTO IS NOT NULL").arg(n);
    }
    sql << kept + QStringLiteral(")");
    sql << QStringLiteral(" ORDER BY DESCRICAO_PRODUTO");
    return sql;
}

TppImage& BuildVen119Report(TppReport& report)
{
    TppPrinterSetup& page = report.PrinterSetup;
    page.PaperSize = 9;
    page.Orientation = QPageLayout::Landscape;
    page.PaperWidth = 297.1;
    page.PaperHeight = 210.1;
    page.MarginTop = 6.35;
    page.MarginBottom = 8.89;
    page.MarginLeft = 6.35;
    page.MarginRight = 6.35;
    page.PrinterName = QStringLiteral("Default");
    page.BinName = QStringLiteral("Default");
    page.DocumentName = QStringLiteral("Report");
    page.Duplex = false;
    report.DeviceType = TppDeviceType::Screen;

    TppImage* logo = nullptr;
    buildHeader(report.Header(), logo);
    buildDetail(report.Detail());
    buildFooter(report.Footer());
    TppBand& summary = report.Summary();
    summary.Height = 0.5;
    addRule(summary, 0);
    return *logo;
}

} // namespace vorna
