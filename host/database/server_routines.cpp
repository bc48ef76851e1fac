// The server routines of the demo database, written against the SQLite
// connection: what PL/SQL packages do on the host's Oracle, they do here on
// the demo tables, with package variables kept per connection.

#include "host/database/demo_database.h"

#include "host/database/native_statement.h"
#include "host/database/role_password.h"
#include "platform/db/database_error.h"
#include "platform/db/drivers/sqlite/sqlite_connection.h"
#include "platform/db/drivers/sqlite/sqlite_values.h"
#include "platform/db/session.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace vorna::demo {

namespace {

const QString kEmpresaState = QStringLiteral("VORNA.PKG_VORNA.EMPRESA");
const QString kNlsState = QStringLiteral("VORNA.SET_NLS_PARAMETERS");
const QString kRoleState = QStringLiteral("SYS.ROLE");
const QString kBalanceStatementState = QStringLiteral("VORNA_MAT.PKG_SALDO_ESTOQUE.STATEMENT");
const QString kInconsistenciesState =
    QStringLiteral("VORNA_FIS.PKG_INCONSISTENCIA_CONTABIL.INCONSISTENCIAS");

// The user-facing text when no wording is known for an error.
const QString kFallbackMessage = QStringLiteral(
    "Não foi possível concluir a operação. Informe o suporte técnico com a mensagem abaixo:");

QString normalisedUser(const TSqliteConnection& c)
{
    return c.userName().trimmed().toUpper();
}

// A number argument as Oracle would take it: numbers and numeric texts.
bool toNumber(const QVariant& v, double* out)
{
    if (v.isNull())
        return false;
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (ok)
        *out = d;
    return ok;
}

// A date argument's day (a date-time loses its time; no date is today).
QDate dayArgument(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate();
    case QMetaType::QDateTime:
        return v.toDateTime().date();
    default:
        break;
    }
    const QString text = v.toString().trimmed();
    if (text.isEmpty())
        return QDate::currentDate();
    const QStringView day = QStringView(text).left(10);
    // A stored date is already written as yyyy-MM-dd: its numbers are read
    // where they stand.
    bool written = day.size() == 10;
    for (qsizetype i = 0; i < day.size() && written; ++i)
        written = (i == 4 || i == 7) ? day[i] == QLatin1Char('-') : (day[i] >= QLatin1Char('0') && day[i] <= QLatin1Char('9'));
    QDate d;
    if (written) {
        auto number = [&day](qsizetype from, qsizetype digits) {
            int n = 0;
            for (qsizetype i = from; i < from + digits; ++i)
                n = n * 10 + (day[i].unicode() - '0');
            return n;
        };
        d = QDate(number(0, 4), number(5, 2), number(8, 2));
    } else {
        d = QDate::fromString(day, Qt::ISODate);
    }
    if (!d.isValid())
        throw ERoutineError(QStringLiteral("ORA-01843: not a valid month"));
    return d;
}

QVariant wholeOrReal(double d)
{
    if (d == std::floor(d) && std::abs(d) < 9.0e15)
        return QVariant::fromValue<qint64>(static_cast<qint64>(d));
    return d;
}

// -- PKG_VORNA --------------------------------------------------------------

QVariant setEmpresa(TSqliteConnection& c, const QVector<QVariant>& args)
{
    double code = 0;
    if (!toNumber(args.value(0), &code))
        throw ERoutineError(QStringLiteral("ORA-20010: Empresa não informada."));
    TNativeStatement st(c.native(), QStringLiteral(
        "SELECT 1 FROM VORNA_FIS.EMPRESA WHERE CODIGO_EMPRESA = ?"));
    st.bind(1, code);
    if (!st.step()) {
        throw ERoutineError(QStringLiteral("ORA-20010: Empresa %1 não cadastrada.")
                                .arg(QString::number(code, 'g', 15)));
    }
    c.setPackageState(kEmpresaState, wholeOrReal(code));
    return {};
}

QVariant getEmpresa(TSqliteConnection& c, const QVector<QVariant>&)
{
    return c.packageState(kEmpresaState);
}

QVariant permissaoEmpresa(TSqliteConnection& c, const QVector<QVariant>& args)
{
    double code = 0;
    if (!toNumber(args.value(0), &code))
        return 0;
    TNativeStatement st(c.native(), QStringLiteral(
        "SELECT 1 FROM VORNA.USUARIO_EMPRESA UE "
        "  JOIN VORNA.USUARIO U ON U.LOGIN = UE.LOGIN "
        " WHERE UE.LOGIN = ? AND UE.CODIGO_EMPRESA = ? AND U.ATIVO = 1"));
    st.bind(1, normalisedUser(c));
    st.bind(2, code);
    return st.step() ? 1 : 0;
}

QVariant setNlsParameters(TSqliteConnection& c, const QVector<QVariant>&)
{
    // The engine keeps ISO dates and its own number format whatever is set;
    // the session records what an Oracle session would now use.
    c.setPackageState(kNlsState,
                      QStringLiteral("NLS_LANGUAGE=BRAZILIAN PORTUGUESE;NLS_TERRITORY=BRAZIL;"
                                     "NLS_DATE_FORMAT=DD/MM/YYYY;NLS_NUMERIC_CHARACTERS=,."));
    return {};
}

// -- PKG_ERRO ---------------------------------------------------------------

// The wording of a raw error text: the first row of VORNA.MENSAGEM_ERRO whose
// code and pattern occur in it; else the text of an application error
// (ORA-20000 to ORA-20999), which is already written for the user; else a
// generic sentence followed by the raw text on the next line.
QVariant mensagemErro(TSqliteConnection& c, const QVector<QVariant>& args)
{
    const QString raw = args.value(0).toString();
    if (raw.trimmed().isEmpty())
        return kFallbackMessage.left(kFallbackMessage.indexOf(u'.') + 1);

    TNativeStatement st(c.native(), QStringLiteral(
        "SELECT CODIGO_ERRO, PADRAO_TEXTO, MENSAGEM FROM VORNA.MENSAGEM_ERRO "
        " WHERE CODIGO_ERRO IS NOT NULL OR PADRAO_TEXTO IS NOT NULL ORDER BY SEQUENCIA"));
    while (st.step()) {
        const QString code = st.value(0).toString();
        const QString pattern = st.value(1).toString();
        if (!code.isEmpty() && !raw.contains(code, Qt::CaseInsensitive))
            continue;
        if (!pattern.isEmpty() && !raw.contains(pattern, Qt::CaseInsensitive))
            continue;
        return st.value(2).toString();
    }

    static const QRegularExpression appError(QStringLiteral("ORA-20\\d{3}:\\s*([^\\r\\n]*)"));
    const QRegularExpressionMatch m = appError.match(raw);
    if (m.hasMatch()) {
        QString text = m.captured(1);
        const int next = static_cast<int>(text.indexOf(QLatin1String("ORA-")));
        if (next > 0)
            text = text.left(next);
        if (!text.trimmed().isEmpty())
            return text.trimmed();
    }
    return kFallbackMessage + u'\n' + raw.trimmed();
}

// -- PKG_INCONSISTENCIA_CONTABIL --------------------------------------------

QVariant gravaInconsistencia(TSqliteConnection& c, const QVector<QVariant>&)
{
    const QVariantList pending = c.packageState(kInconsistenciesState).toList();
    if (pending.isEmpty())
        return {};
    TNativeStatement insert(c.native(), QStringLiteral(
        "INSERT INTO VORNA_FIS.INCONSISTENCIA_CONTABILIZACAO (CODIGO_EMPRESA, DATA, CHAVE, "
        "ESPECIE, DOCUMENTO, DESCRICAO_ERRO) VALUES (?,?,?,?,?,?)"));
    for (const QVariant& v : pending) {
        const QVariantMap row = v.toMap();
        insert.exec({row.value(QStringLiteral("CODIGO_EMPRESA")), row.value(QStringLiteral("DATA")),
                     row.value(QStringLiteral("CHAVE")), row.value(QStringLiteral("ESPECIE")),
                     row.value(QStringLiteral("DOCUMENTO")),
                     row.value(QStringLiteral("DESCRICAO_ERRO"))});
    }
    return {};
}

QVariant zeraInconsistencia(TSqliteConnection& c, const QVector<QVariant>&)
{
    c.setPackageState(kInconsistenciesState, QVariantList());
    return {};
}

// A simulated on-line accounting posting of an outgoing invoice. The demo
// database has no chart of accounts, so every posting fails: the package
// keeps the inconsistencies found and the error carries CTB_ONLINE, the
// marker the plug-in's error translator reacts to.
QVariant contabilizaNotaSaida(TSqliteConnection& c, const QVector<QVariant>& args)
{
    double seq = 0;
    if (!toNumber(args.value(0), &seq))
        throw ERoutineError(QStringLiteral("ORA-20020: Nota fiscal de saída não informada."));
    TNativeStatement st(c.native(), QStringLiteral(
        "SELECT NS.CODIGO_EMPRESA, NS.DATA_EMISSAO, NS.NOTA_SAIDA, NS.SERIE, "
        "       NS.CODIGO_NATUREZA_OPERACAO, CLI.CODIGO_CLIENTE, CLI.RAZAO_SOCIAL, "
        "       NS.VALOR_TOTAL, NS.IMPOSTO_ICMS "
        "  FROM VORNA_VEN.NOTA_SAIDA NS "
        "  JOIN VORNA_VEN.CLIENTE CLI ON CLI.CODIGO_CLIENTE = NS.CODIGO_CLIENTE "
        " WHERE NS.SEQUENCIAL_NOTA_SAIDA = ?"));
    st.bind(1, seq);
    if (!st.step()) {
        throw ERoutineError(QStringLiteral("ORA-20020: Nota fiscal de saída %1 não encontrada.")
                                .arg(QString::number(seq, 'g', 15)));
    }
    const QVariant company = st.value(0);
    const QVariant date = st.value(1);
    const QString number = st.value(2).toString();
    const QString document = number + u'/' + st.value(3).toString();
    const QString cfop = st.value(4).toString();
    const QString customer = st.value(5).toString() + QStringLiteral(" - ") + st.value(6).toString();
    const double total = st.value(7).toDouble();
    const double icms = st.value(8).toDouble();
    const auto money = [](double v) {
        return QStringLiteral("R$ ") + QString::number(v, 'f', 2).replace(u'.', u',');
    };

    const QString especie = QStringLiteral("NOTA FISCAL SAÍDA");
    const QStringList descriptions = {
        QStringLiteral("Natureza de operação %1 sem conta contábil de receita cadastrada para a "
                       "empresa %2.").arg(cfop, company.toString()),
        QStringLiteral("Cliente %1 sem conta contábil de clientes vinculada ao grupo de contas a "
                       "receber.").arg(customer),
        QStringLiteral("Lançamento desbalanceado no lote contábil da nota %1: débito em clientes "
                       "de %2 sem contrapartida de receita bruta de vendas; débito de ICMS sobre "
                       "vendas de %3 sem contrapartida em ICMS a recolher, pois a conta de "
                       "impostos a recolher da empresa %4 está inativa desde o encerramento do "
                       "último exercício. Revise o plano de contas e o vínculo das naturezas de "
                       "operação antes de contabilizar o documento novamente.")
            .arg(document, money(total), money(icms), company.toString()),
    };
    QVariantList pending;
    for (const QString& d : descriptions) {
        pending.append(QVariantMap{{QStringLiteral("CODIGO_EMPRESA"), company},
                                   {QStringLiteral("DATA"), date},
                                   {QStringLiteral("CHAVE"), wholeOrReal(seq)},
                                   {QStringLiteral("ESPECIE"), especie},
                                   {QStringLiteral("DOCUMENTO"), document},
                                   {QStringLiteral("DESCRICAO_ERRO"), d}});
    }
    c.setPackageState(kInconsistenciesState, pending);
    throw ERoutineError(QStringLiteral("ORA-20100: CTB_ONLINE - Contabilização on-line da nota "
                                       "fiscal %1 não efetuada: %2 inconsistências encontradas.")
                            .arg(number)
                            .arg(pending.size()));
}

// -- PKG_SALDO_ESTOQUE ------------------------------------------------------

// A statement kept for the next call is left ready for it however this
// run ends (a value read, an error thrown).
class ResetAfterRun {
public:
    explicit ResetAfterRun(TNativeStatement& st) : st_(st) {}
    ~ResetAfterRun() { st_.reset(); }
    ResetAfterRun(const ResetAfterRun&) = delete;
    ResetAfterRun& operator=(const ResetAfterRun&) = delete;

private:
    TNativeStatement& st_;
};

// The balance routine's state on a connection: its statements, prepared
// once a connection, and the balances it gave. A report calls the routine
// twice for every product it lists (once for the weight, once for the
// quantity): the second call is answered with the last balance. And once
// a statement has asked for many materials' balances, the balances of all
// the company's materials are worked out in one pass over its movements
// and the rest are answered from them. Every balance given from memory was
// read at the same moment as a call would read it now (see Moment).
// Kept with the package state, so it is finalized with the connection
// (whose close waits for it) -- unless the connection keeps no statements
// at all (a statement cache of 0, as the demo routines' extension sets on
// the connection it wraps: its owner closes it with sqlite3_close, which a
// kept statement would make fail); then each call prepares one and
// finalizes it, and nothing is remembered.
struct BalanceRoutine {
    explicit BalanceRoutine(sqlite3* db)
        : statement(db, QStringLiteral(
              "SELECT COALESCE(SUM(CASE WHEN TIPO_MOVIMENTO = 'E' THEN PESO ELSE -PESO END), 0), "
              "       COALESCE(SUM(CASE WHEN TIPO_MOVIMENTO = 'E' THEN QUANTIDADE ELSE -QUANTIDADE END), 0) "
              "  FROM VORNA_MAT.MOVIMENTO_ESTOQUE "
              " WHERE CODIGO_EMPRESA = ?1 "
              "   AND (?2 = 0 OR CODIGO_ALMOXARIFADO = ?2) "
              "   AND CODIGO_MATERIAL = ?3 "
              "   AND +DATA_MOVIMENTO <= ?4"))
    {
    }

    // What the balances read, as it stood when the last one was worked
    // out: the rows this connection has written, and the stock file's
    // version, which moves with every commit to it from any connection.
    struct Moment {
        sqlite3_int64 changes = -1;
        unsigned int stockVersion = 0;
        bool operator==(const Moment&) const = default;
    };
    // A day as the movements store it (yyyy-MM-dd), the last one kept: a
    // report asks for one day. The day is compared with the stored text as
    // it stands (the unary plus): the column's numeric affinity would only
    // try, and fail, to read it as a number on every movement.
    const QString& isoDay(const QDate& day)
    {
        if (day != isoDayOf_ || isoDay_.isEmpty()) {
            isoDayOf_ = day;
            isoDay_ = day.toString(Qt::ISODate);
        }
        return isoDay_;
    }

    // The moment now; false when it cannot be told: when no read of the
    // stock file is under way (its version is brought up to date only when
    // one starts), or when a transaction is open on this connection (a
    // rollback would take back rows the balance counted, without a trace
    // in either figure).
    static bool now(sqlite3* db, Moment& out)
    {
        if (!sqlite3_get_autocommit(db) || sqlite3_txn_state(db, "VORNA_MAT") < SQLITE_TXN_READ)
            return false;
        out.changes = sqlite3_total_changes64(db);
        return sqlite3_file_control(db, "VORNA_MAT", SQLITE_FCNTL_DATA_VERSION, &out.stockVersion) == SQLITE_OK;
    }

    struct Key {
        double company;
        double warehouse;
        double material;
        QDate day;
        bool operator==(const Key&) const = default;
    };
    // The balances one pass works out: a company, a warehouse (0 for all),
    // a day.
    struct Scope {
        double company = 0;
        double warehouse = 0;
        QDate day;
        bool operator==(const Scope&) const = default;
    };
    struct Balance {
        double material;
        double weight;
        double quantity;
    };

    // Whether a pass over every balance pays is looked at once this many
    // have been worked out one by one in a scope and moment, and again
    // after each as many more.
    static constexpr int kLookEvery = 256;
    // A pass reads every movement of the company, at about an eighth of
    // what a call costs a movement; it is made once it would cost no more
    // than about twice the calls made so far, which a report that has
    // asked for that many balances is likely to ask for again.
    static constexpr sqlite3_int64 kMovementsPerCall = 16;
    // The company's movements are counted up to this many at first (a
    // count costs a small part of what a pass does a movement), and past
    // that, up to twice what a pass may read then, so counting a company
    // of any size costs a small part of the calls made.
    static constexpr sqlite3_int64 kFirstCount = sqlite3_int64{1} << 18;
    // A pass holds at most this many materials (6 MiB): past that, the
    // calls one by one keep memory flat.
    static constexpr std::size_t kMostMaterials = std::size_t{1} << 18;

    // Whether the company's movements are few enough for a pass now. The
    // count is kept for the company: what is written after it changes it
    // little, and only what the pass costs, never what it gives.
    bool passPays()
    {
        const sqlite3_int64 most = kMovementsPerCall * oneByOne;
        const bool another = !counted || countedCompany != scope.company;
        if (another || (!countExact && countedMovements <= most)) {
            const sqlite3_int64 limit = std::max(kFirstCount, 2 * most);
            TNativeStatement& st = *movements;
            const ResetAfterRun reset{st};
            st.bind(1, scope.company);
            st.bind(2, limit + 1);
            const sqlite3_int64 n = st.step() ? sqlite3_column_int64(st.native(), 0) : 0;
            counted = true;
            countedCompany = scope.company;
            countExact = n <= limit;
            countedMovements = std::min(n, limit);
        }
        return countExact && countedMovements <= most;
    }

    // The balances of every material with movements in `scope`, in the
    // order the call's own statement sums each material's movements (the
    // index on company, material and warehouse, the one the call reads), so
    // each sum is the one a call works out, to the last bit. Fills
    // `balances` and says true, or says false when there are too many.
    bool passOverEveryMaterial(sqlite3* db)
    {
        TNativeStatement& st = *everyMaterial;
        const ResetAfterRun reset{st};
        st.bind(1, scope.company);
        st.bind(2, scope.warehouse);
        st.bind(3, isoDay(scope.day));
        sqlite3_stmt* native = st.native();
        std::vector<Balance> found;
        while (st.step()) {
            if (found.size() == kMostMaterials)
                return false;
            // A material stored as text is never equal to a number asked
            // for: it has no balance to give.
            const int type = sqlite3_column_type(native, 0);
            if (type != SQLITE_INTEGER && type != SQLITE_FLOAT)
                continue;
            found.push_back({sqlite3_column_double(native, 0), sqlite3_column_double(native, 1),
                             sqlite3_column_double(native, 2)});
        }
        Moment read;
        if (!now(db, read) || read != scopeMoment)
            return false;
        std::sort(found.begin(), found.end(),
                  [](const Balance& a, const Balance& b) { return a.material < b.material; });
        balances = std::move(found);
        return true;
    }

    // Once a look says so, the pass; false until then and when it cannot
    // be made in this scope and moment.
    bool passMade(sqlite3* db)
    {
        if (passes == Passes::Pending && oneByOne >= nextLook && prepared(db)) {
            if (!passPays())
                nextLook += kLookEvery;
            else
                passes = passOverEveryMaterial(db) ? Passes::Done : Passes::Never;
        }
        return passes == Passes::Done;
    }

    // The statements of passes, prepared at the first look; false for a
    // database without the index they read in its order.
    bool prepared(sqlite3* db)
    {
        if (everyMaterial)
            return true;
        if (withoutPasses)
            return false;
        try {
            movements = std::make_unique<TNativeStatement>(db, QStringLiteral(
                "SELECT COUNT(*) FROM (SELECT 1 FROM VORNA_MAT.MOVIMENTO_ESTOQUE INDEXED BY MOVIMENTO_ESTOQUE_MATERIAL"
                "                       WHERE CODIGO_EMPRESA = ?1 LIMIT ?2)"));
            everyMaterial = std::make_unique<TNativeStatement>(db, QStringLiteral(
                "SELECT CODIGO_MATERIAL, "
                "       COALESCE(SUM(CASE WHEN TIPO_MOVIMENTO = 'E' THEN PESO ELSE -PESO END), 0), "
                "       COALESCE(SUM(CASE WHEN TIPO_MOVIMENTO = 'E' THEN QUANTIDADE ELSE -QUANTIDADE END), 0) "
                "  FROM VORNA_MAT.MOVIMENTO_ESTOQUE INDEXED BY MOVIMENTO_ESTOQUE_MATERIAL "
                " WHERE CODIGO_EMPRESA = ?1 "
                "   AND (?2 = 0 OR CODIGO_ALMOXARIFADO = ?2) "
                "   AND +DATA_MOVIMENTO <= ?3 "
                " GROUP BY CODIGO_MATERIAL"));
            return true;
        } catch (const EDatabaseError&) {
            movements.reset();
            withoutPasses = true;
            return false;
        }
    }

    // The balance of `material` from the pass: a material without
    // movements has none.
    std::pair<double, double> fromPass(double material) const
    {
        const auto it = std::lower_bound(balances.begin(), balances.end(), material,
                                         [](const Balance& b, double m) { return b.material < m; });
        if (it == balances.end() || it->material != material)
            return {0.0, 0.0};
        return {it->weight, it->quantity};
    }

    // Counting starts again for another scope or moment.
    void enter(const Scope& s, const Moment& m)
    {
        if (scope == s && scopeMoment == m)
            return;
        scope = s;
        scopeMoment = m;
        oneByOne = 0;
        nextLook = kLookEvery;
        passes = Passes::Pending;
        balances.clear();
        balances.shrink_to_fit();
    }

    TNativeStatement statement;
    bool remembered = false;
    Moment moment;
    Key key{};
    double weight = 0;
    double quantity = 0;

    enum class Passes { Pending, Done, Never };
    std::unique_ptr<TNativeStatement> movements;
    std::unique_ptr<TNativeStatement> everyMaterial;
    bool withoutPasses = false;
    bool counted = false;
    bool countExact = false;
    double countedCompany = 0;
    sqlite3_int64 countedMovements = 0;
    Scope scope;
    Moment scopeMoment;
    int oneByOne = 0;
    int nextLook = kLookEvery;
    Passes passes = Passes::Pending;
    std::vector<Balance> balances;

private:
    QDate isoDayOf_;
    QString isoDay_;
};

std::shared_ptr<BalanceRoutine> balanceRoutine(TSqliteConnection& c)
{
    using Cached = std::shared_ptr<BalanceRoutine>;
    const QVariant cached = c.packageState(kBalanceStatementState);
    if (cached.canConvert<Cached>())
        return cached.value<Cached>();
    auto routine = std::make_shared<BalanceRoutine>(c.native());
    if (c.statementCacheLimit() > 0)
        c.setPackageState(kBalanceStatementState, QVariant::fromValue(routine));
    return routine;
}

// A number argument: a number as it is, a numeric text as Oracle reads it.
double numberArgument(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::LongLong:
    case QMetaType::Int: return v.toDouble();
    default: break;
    }
    double d = 0;
    toNumber(v, &d);
    return d;
}

// The same read from the engine's value: a number as it is, anything else
// as the routines on variants read it.
double numberArgument(sqlite3_value* v)
{
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
        return sqlite3_value_double(v);
    return numberArgument(SqliteValueToVariant(v));
}

QDate dayArgument(sqlite3_value* v)
{
    // A day written yyyy-MM-dd... at the start of a text (what TRUNC(SYSDATE)
    // gives) is read where it stands; anything else as on variants.
    if (sqlite3_value_type(v) == SQLITE_TEXT && sqlite3_value_bytes(v) >= 10) {
        const auto* day = sqlite3_value_text(v);
        bool written = true;
        int digits[10] = {};
        for (int i = 0; i < 10 && written; ++i) {
            written = (i == 4 || i == 7) ? day[i] == '-' : (day[i] >= '0' && day[i] <= '9');
            digits[i] = day[i] - '0';
        }
        if (written) {
            const QDate d(digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3], digits[5] * 10 + digits[6],
                          digits[8] * 10 + digits[9]);
            if (!d.isValid())
                throw ERoutineError(QStringLiteral("ORA-01843: not a valid month"));
            return d;
        }
    }
    return dayArgument(SqliteValueToVariant(v));
}

// Current stock of a material: the signed sum of its movements up to the
// date, in one warehouse or (warehouse 0) in all of the company's. The
// second call for the same product, with nothing written in between, is
// answered with the balance the first one worked out; a report's calls
// past the first few hundred, from one pass over every material. Written
// on the engine's values: a report calls it twice a row.
void saldoEstoqueAtual(TSqliteConnection& c, int argc, sqlite3_value** argv, TSqliteRows& out)
{
    if (argc != 4)
        throw ERoutineError(QStringLiteral("ORA-06553: PLS-306: wrong number or types of arguments in call to "
                                           "'PPL_SALDO_ESTOQUE_ATUAL'"));
    const BalanceRoutine::Key key{numberArgument(argv[0]), numberArgument(argv[1]), numberArgument(argv[2]),
                                  dayArgument(argv[3])};
    // The routine's one row.
    const auto give = [&out](double weight, double quantity) {
        out.add(weight);
        out.add(quantity);
    };
    const std::shared_ptr<BalanceRoutine> held = balanceRoutine(c);
    BalanceRoutine& routine = *held;
    BalanceRoutine::Moment moment;
    const bool known = BalanceRoutine::now(c.native(), moment);
    if (known) {
        if (routine.remembered && routine.key == key && routine.moment == moment)
            return give(routine.weight, routine.quantity);
        routine.enter({key.company, key.warehouse, key.day}, moment);
        if (routine.passMade(c.native())) {
            const auto [weight, quantity] = routine.fromPass(key.material);
            routine.remembered = true;
            routine.key = key;
            routine.moment = moment;
            routine.weight = std::round(weight * 1000.0) / 1000.0;
            routine.quantity = std::round(quantity * 1000.0) / 1000.0;
            return give(routine.weight, routine.quantity);
        }
    }
    routine.remembered = false;

    TNativeStatement& st = routine.statement;
    const ResetAfterRun reset{st};
    st.bind(1, key.company);
    st.bind(2, key.warehouse);
    st.bind(3, key.material);
    st.bind(4, routine.isoDay(key.day));
    st.step();
    const double weight = std::round(st.value(0).toDouble() * 1000.0) / 1000.0;
    const double quantity = std::round(st.value(1).toDouble() * 1000.0) / 1000.0;
    // Told while this statement still holds its read of the stock.
    if (BalanceRoutine::now(c.native(), routine.moment)) {
        routine.remembered = true;
        routine.key = key;
        routine.weight = weight;
        routine.quantity = quantity;
        if (known && routine.moment == moment)
            ++routine.oneByOne;
    }
    give(weight, quantity);
}

// -- SET ROLE ---------------------------------------------------------------

QVariant setRole(TSqliteConnection& c, const QVector<QVariant>& args)
{
    const QString role = args.value(0).toString().trimmed().toUpper();
    const QString password = args.value(1).toString();
    TNativeStatement st(c.native(), QStringLiteral(
        "SELECT SAL, HASH_SENHA FROM VORNA.PAPEL_BANCO WHERE PAPEL = ?"));
    st.bind(1, role);
    if (!st.step()) {
        throw ERoutineError(QStringLiteral("ORA-01924: role '%1' not granted or does not exist")
                                .arg(role));
    }
    if (!sameRoleHash(rolePasswordHash(st.value(0).toString(), password), st.value(1).toString()))
        throw ERoutineError(QStringLiteral("ORA-01979: missing or invalid password for role '%1'")
                                .arg(role));
    c.setPackageState(kRoleState, role);
    return {};
}

} // namespace

void installServerRoutines(TSqliteConnection& c)
{
    c.addFunction(QStringLiteral("VORNA.PKG_VORNA.GET_EMPRESA"), 0, getEmpresa);
    c.addProcedure(QStringLiteral("VORNA.PKG_VORNA.SET_EMPRESA"), 1, setEmpresa);
    c.addProcedure(QStringLiteral("VORNA.SET_NLS_PARAMETERS"), 0, setNlsParameters);
    c.addFunction(QStringLiteral("VORNA.PERMISSAO_EMPRESA"), 1, permissaoEmpresa);
    c.addFunction(QStringLiteral("VORNA.PKG_ERRO.MENSAGEM_ERRO"), 1, mensagemErro);
    c.addProcedure(QStringLiteral("VORNA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA"), 0,
                   gravaInconsistencia);
    c.addProcedure(QStringLiteral("VORNA_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA"), 0,
                   zeraInconsistencia);
    c.addProcedure(QStringLiteral("VORNA_FIS.PKG_CTB_ONLINE.CONTABILIZA_NOTA_SAIDA"), 1,
                   contabilizaNotaSaida);
    c.addNativeTableFunction(QStringLiteral("VORNA_MAT.PKG_SALDO_ESTOQUE.PPL_SALDO_ESTOQUE_ATUAL"),
                             {QStringLiteral("PESO"), QStringLiteral("QUANTIDADE")}, 4, saldoEstoqueAtual);
    c.addProcedure(QStringLiteral("SYS.SET_ROLE"), 2, setRole);
}

int installServerRoutinesHook(TSession& session)
{
    return session.addConnectionHook([](TConnection& connection) {
        if (auto* sqlite = dynamic_cast<TSqliteConnection*>(&connection)) {
            // A half-built database is no database to work on.
            requireCompleteDemoDatabase(*sqlite);
            installServerRoutines(*sqlite);
        }
    });
}

} // namespace vorna::demo
