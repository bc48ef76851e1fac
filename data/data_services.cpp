/*
 * Short database lookups on Data_Base, each running one statement through a Lookup that owns its
 * query and drops it when the function returns, so no state passes between calls. Queries bind
 * their values except for names that BuscaCampo and ValorConfiguracao join into the SQL text.
 * Company name, logo, line of business, current company, server time, configuration columns and
 * single field values come back as plain Qt values.
 */
#include "data/data_services.h"

#include "platform/core/format_settings.h"
#include "platform/db/query.h"

namespace vorna {

namespace {

// The library's short-lookup convention: a query of its own on Data_Base,
// freed when the lookup returns.
struct Lookup {
    TQuery q;
    // Each initializer string becomes one SQL line, in the given order.
    explicit Lookup(std::initializer_list<QString> lines) {
        q.setDatabaseName(QStringLiteral("Data_Base"));
        for (const QString& l : lines)
            q.SQL().Add(l);
    }
};

// Raises only the letters a to z, as the report headers always have.
QString upperAscii(const QString& s) {
    // Only ASCII letters change: "Café ltda" becomes "CAFé LTDA".
    QString out = s;
    for (QChar& c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return out;
}

} // namespace

QString NomeEmpresa(double codigo) {
    // A code of zero or below means all companies and skips the query.
    if (codigo <= 0)
        return QStringLiteral("<Todas>");
    Lookup l{QStringLiteral("select RAZAO_SOCIAL NOME from VORNA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa")};
    l.q.ParamByName(QStringLiteral("empresa")).setAsFloat(codigo);
    l.q.Open();
    return upperAscii(l.q.FieldByName(QStringLiteral("NOME")).AsString());
}

std::unique_ptr<QImage> LogotipoEmpresa() {
    // Any exception from opening or reading is swallowed, so callers only ever see an image or
    // null.
    try {
        Lookup l{QStringLiteral("SELECT LOGOTIPO FROM VORNA_FIS.EMPRESA"),
                 QStringLiteral(" WHERE CODIGO_EMPRESA = VORNA.PKG_VORNA.GET_EMPRESA")};
        l.q.Open();
        if (l.q.IsEmpty() || l.q.FieldByName(QStringLiteral("LOGOTIPO")).IsNull())
            return nullptr;
        auto image = std::make_unique<QImage>();
        // Bytes that do not decode as an image give null too, not an empty image.
        if (!image->loadFromData(l.q.FieldByName(QStringLiteral("LOGOTIPO")).AsBytes()))
            return nullptr;
        return image;
    } catch (...) {
        // A report without a logo still prints; nothing is shown or raised.
        return nullptr;
    }
}

QVariant BuscaCampo(const QString& tabela, const QString& campo, const QString& chave,
                    const QVariant& valor, const QString& condicao) {
    // Table, column and key names are joined into the SQL text; only the key value is bound.
    Lookup l{QStringLiteral("SELECT ") + campo + QStringLiteral(" FROM ") + tabela + QStringLiteral(" WHERE ") +
             chave + QStringLiteral(" = :1")};
    // The condition goes on a second SQL line, ANDed with the key test.
    if (!condicao.isEmpty())
        l.q.SQL().Add(QStringLiteral("AND (") + condicao + QLatin1Char(')'));
    QString key;
    // Floating keys are formatted with FloatToStr, everything else with toString; the key is
    // always bound as text.
    switch (valor.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: key = FloatToStr(valor.toDouble()); break;
    default: key = valor.toString(); break;
    }
    l.q.ParamByName(QStringLiteral("1")).setAsString(key);
    l.q.Open();
    return l.q.IsEmpty() ? QVariant() : l.q.Fields(0).Value();
}

QVariant ValorConfiguracao(const QString& coluna) {
    // No WHERE clause: the value comes from the first row the table returns.
    Lookup l{QStringLiteral("SELECT ") + coluna + QStringLiteral(" FROM VORNA.CONFIG_VORNA")};
    l.q.Open();
    return l.q.IsEmpty() ? QVariant() : l.q.FieldByName(coluna).Value();
}

QVariant EmpresaAtual() {
    Lookup l{QStringLiteral("select VORNA.PKG_VORNA.Get_Empresa EMPRESA from dual")};
    l.q.Open();
    return QVariant(static_cast<int>(l.q.FieldByName(QStringLiteral("EMPRESA")).AsInteger()));
}

QDateTime DataHoraServidor() {
    // The quoted alias keeps the mixed case "Data", which FieldByName then asks for.
    Lookup l{QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL")};
    l.q.Open();
    return l.q.FieldByName(QStringLiteral("Data")).AsDateTime();
}

QString RamoAtividadeEmpresa(double codigo) {
    Lookup l{QStringLiteral("SELECT RAMO_ATIVIDADE FROM VORNA_FIS.EMPRESA "),
             QStringLiteral(" WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA ")};
    l.q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(codigo);
    l.q.Open();
    return l.q.FieldByName(QStringLiteral("RAMO_ATIVIDADE")).AsString();
}

} // namespace vorna
