// Laying out 1,000 invoices in the quemora layout on the demo database, to
// the text dump and to PDF: invoices per second, and the process's peak
// resident memory (getrusage maxrss) after the run.
//
// The mirror's SQL on its own, against the engine: the statements the
// quemora mirror of 1,000 invoices runs (taken from the session's SQL trace,
// with their parameter values) through TQuery (one component per text, as
// the form has them: parameters set, open, read every row, close)
// and through the SQLite C API on the same connection, each text adapted
// once beforehand exactly as the driver adapts it (the dialect adapter,
// then the expression translation), so both sides run the same engine
// statements. The raw side either prepares every statement anew, as a
// plain client would, or keeps one prepared statement per text; the ratios
// of the medians are printed. Neither side looks its component or its
// statement up by text while it runs: the form holds its components, a
// client its statements.
#include "bench/support/paired_main.h"
#include "host/database/demo_database.h"
#include "host/espelho_nota_saida_form.h"
#include "platform/db/database.h"
#include "platform/db/drivers/sqlite/oracle_adapter.h"
#include "platform/db/drivers/sqlite/oracle_expressions.h"
#include "platform/db/drivers/sqlite/sqlite_connection.h"
#include "platform/db/session.h"
#include "printing/invoice_mirror/mirror_layouts.h"

#include <QApplication>
#include <QHash>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <optional>
#include <sqlite3.h>
#include <stdexcept>
#include <sys/resource.h>

namespace {

using namespace vorna;

// One figure sets how many invoices the fixture copies and chooses, the pages a print must
// produce, the rate counter and the least number of traced statements accepted.
constexpr int kInvoices = 1000;

// Runs a statement that returns no rows on the "Data_Base" database through a throwaway TQuery, so
// the fixture must have set the database's handle first.
void exec(const QString& sql)
{
    TQuery q;
    q.setDatabaseName(QStringLiteral("Data_Base"));
    q.SQL().Add(sql);
    q.ExecSQL();
}

// Copies the rows of `table` that belong to the invoices of company 1,
// shifting the keys listed in `shifted` by the given expressions.
void copyRows(const QString& table, const QString& where, const QMap<QString, QString>& shifted)
{
    TQuery cols;
    cols.setDatabaseName(QStringLiteral("Data_Base"));
    // "WHERE 1 = 0" opens with no rows, so only the table's field list is read and the copy
    // follows the schema as it stands.
    cols.SQL().Add(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table));
    cols.Open();
    QStringList names;
    QStringList values;
    for (int i = 0; i < cols.FieldCount(); ++i) {
        const QString name = cols.Fields(i).FieldName();
        names << name;
        // A column keeps its own name unless shifted maps its upper-case name to an expression, so
        // the keys of shifted must be upper case.
        values << shifted.value(name.toUpper(), name);
    }
    // The SELECT reads the same table it inserts into; where must match only the originals. With
    // own as "SEQUENCIAL_NOTA_SAIDA <= 12", a copy shifted by 1000 or more never matches it.
    exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1 WHERE %4")
             .arg(table, names.join(QLatin1Char(',')), values.join(QLatin1Char(',')), where));
}

// A demo database whose company 1 holds at least 1,000 invoices: copies of
// its twelve seeded ones under new keys and numbers.
class Fixture {
public:
    Fixture()
    {
        demo::createDemoDatabase(dir_.path(), QStringLiteral("BENCHROLE0123456789"), false);
        // The hook id is kept so the destructor can remove the hook.
        hook_ = demo::installServerRoutinesHook(TSession::Default());
        handle_ = TSession::Default().openConnection(
            QStringLiteral("SQLITE"),
            TStrings{QStringLiteral("SERVER NAME=") + dir_.path(), QStringLiteral("USER NAME=") + demo::demoUserName()});
        database_.setDatabaseName(QStringLiteral("Data_Base"));
        database_.setHandle(handle_);
        exec(QStringLiteral("BEGIN VORNA.PKG_VORNA.SET_EMPRESA(1); END;"));
        const QString own = QStringLiteral("SEQUENCIAL_NOTA_SAIDA <= 12");
        // The loop runs while copy × 12 < 1000, so copies 1 to 83; with twelve seeded invoices
        // that is 12 + 83 × 12 = 1008 invoices.
        for (int copy = 1; copy * 12 < kInvoices; ++copy) {
            // Copy k moves each key by k × 1000 and each invoice number by k × 100000; for
            // example, invoice 5 becomes 3005 in copy 3.
            const QString seq = QStringLiteral("SEQUENCIAL_NOTA_SAIDA + %1").arg(copy * 1000);
            copyRows(QStringLiteral("VORNA_VEN.NOTA_SAIDA"), own,
                     {{QStringLiteral("SEQUENCIAL_NOTA_SAIDA"), seq},
                      {QStringLiteral("NOTA_SAIDA"), QStringLiteral("NOTA_SAIDA + %1").arg(copy * 100000)}});
            // Items get the same invoice shift so they stay with their copied invoice, and their
            // own key moves by k × 100000 so it does not collide.
            copyRows(QStringLiteral("VORNA_VEN.ITEM_SAIDA_PRODUTO"), own,
                     {{QStringLiteral("SEQUENCIAL_NOTA_SAIDA"), seq},
                      {QStringLiteral("SEQUENCIAL_ITEM_SAIDA"), QStringLiteral("SEQUENCIAL_ITEM_SAIDA + %1").arg(copy * 100000)}});
            // These tables are keyed by the invoice alone, so only that key is shifted.
            for (const char* table : {"VORNA_FIS.OBSERVACAO_NOTA_SAIDA", "VORNA_FIS.RESUMO_ICMS_NOTA_SAIDA",
                                      "VORNA_VEN.FRETE_NOTA_SAIDA"})
                copyRows(QLatin1String(table), own, {{QStringLiteral("SEQUENCIAL_NOTA_SAIDA"), seq}});
        }
        form_ = std::make_unique<host::EspelhoNotaSaidaForm>(QStringLiteral("Data_Base"));
        TQuery keys;
        keys.setDatabaseName(QStringLiteral("Data_Base"));
        // Ordered by key, so the same first 1000 invoices are chosen on every run; the keys are
        // read as floats because choose takes a list of doubles.
        keys.SQL().Add(QStringLiteral("SELECT SEQUENCIAL_NOTA_SAIDA FROM VORNA_VEN.NOTA_SAIDA WHERE CODIGO_EMPRESA = 1"
                                      " ORDER BY SEQUENCIAL_NOTA_SAIDA"));
        keys.Open();
        QList<double> chosen;
        for (; !keys.Eof() && chosen.size() < kInvoices; keys.Next())
            chosen << keys.FieldByName(QStringLiteral("SEQUENCIAL_NOTA_SAIDA")).AsFloat();
        // Fewer than kInvoices rows makes constructing the fixture throw.
        if (chosen.size() != kInvoices)
            throw std::runtime_error("the benchmark database has too few invoices");
        form_->choose(chosen);
    }
    ~Fixture()
    {
        // Teardown runs in reverse of setup: the form goes first, then the database lets go of the
        // handle, the connection closes and the hook is removed.
        form_.reset();
        database_.setHandle(nullptr);
        TSession::Default().closeConnection(handle_);
        TSession::Default().removeConnectionHook(hook_);
    }

    void print(TTextOutput::Kind kind)
    {
        TRDprint& printer = *form_->form().RDprint;
        // Every print writes the same file in the temporary directory, overwriting the last one,
        // with preview turned off.
        printer.setOutput({kind, dir_.filePath(QStringLiteral("espelho.out")), {}});
        printer.OpcoesPreview().Preview = false;
        ImprimeEspelhoQuemora(form_->reference());
        // Each invoice must fill exactly one page; any other count throws and fails the benchmark.
        if (printer.pageCount() != kInvoices)
            throw std::runtime_error("the job did not lay out one page per invoice");
    }

    // The statements one print runs, as the trace reports them.
    const std::vector<TTraceEvent>& mirrorSql()
    {
        // The trace is recorded only on the first call; later calls return it without printing
        // again.
        if (sql_.empty()) {
            // The callback captures this and is cleared on both the normal and the exception path,
            // so later prints are not traced into sql_.
            TSession::Default().setTraceCallback([this](const TTraceEvent& e) { sql_.push_back(e); });
            try {
                print(TTextOutput::Kind::Text);
            } catch (...) {
                TSession::Default().setTraceCallback(nullptr);
                throw;
            }
            TSession::Default().setTraceCallback(nullptr);
        }
        return sql_;
    }

    // Precondition: handle_ is the SQLITE connection opened in the constructor; the cast's result
    // is dereferenced as it stands.
    TSqliteConnection& connection() const { return *dynamic_cast<TSqliteConnection*>(handle_); }

private:
    std::vector<TTraceEvent> sql_;
    // Members are destroyed in reverse of declaration, so the temporary directory outlives the
    // database, the form and the connection handle.
    QTemporaryDir dir_;
    int hook_ = 0;
    TDbHandle handle_ = nullptr;
    TDatabase database_;
    std::unique_ptr<host::EspelhoNotaSaidaForm> form_;
};

// The print dialog is accepted as it stands.
class AcceptAll final : public IDialogs {
public:
    Button showMessage(const MessageRequest&) override { return Button::Ok; }
    // Accepting the print dialog lets the job run without a user.
    bool print(QPrinter&, const PrintRequest&) override { return true; }
    QString saveFileName(const SaveFileRequest&) override { return QString(); }
    void setClipboardText(const QString&) override {}
    bool openInSpreadsheet(const QString&) override { return false; }
};

Fixture& fixture()
{
    // Built on the first call, so whichever benchmark runs first pays for the database copy and
    // the form.
    static Fixture f;
    return f;
}

void run(benchmark::State& state, TTextOutput::Kind kind)
{
    AcceptAll dialogs;
    // The dialogs stay installed around every print of the loop and are restored when run returns.
    ScopedDialogs scoped(dialogs);
    Fixture& f = fixture();
    vorna::bench::CountInstructions count(state);
    for (auto _ : state)
        f.print(kind);
    count.finish();
    // kIsRate divides by elapsed time: 3 iterations of 1000 invoices over 6 seconds gives 500
    // invoices per second.
    state.counters["invoices_per_s"] =
        benchmark::Counter(static_cast<double>(kInvoices) * state.iterations(), benchmark::Counter::kIsRate);
    rusage usage{};
    // ru_maxrss is the process's peak so far, so it includes the fixture and any benchmark run
    // earlier; on Linux it is in KiB, hence the division by 1024.
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_QuemoraToTextDump(benchmark::State& state) { run(state, TTextOutput::Kind::Text); }
// A fixed 3 iterations in one repetition, so each timed run lays out 3000 pages.
BENCHMARK(BM_QuemoraToTextDump)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(1);

void BM_QuemoraToPdf(benchmark::State& state) { run(state, TTextOutput::Kind::Pdf); }
BENCHMARK(BM_QuemoraToPdf)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(1);

// ---- the mirror's SQL against the engine --------------------------------

// A traced statement ready for the engine: its adapted text and its values
// in the order of the engine's parameters.
struct RawStatement {
    QByteArray text;
    // Pointers into the parameters of the fixture's trace, which is filled once and then left
    // unchanged; a null pointer means no traced parameter had that name.
    std::vector<const TBoundParam*> values;
};

struct MirrorSql {
    // Pointers into the fixture's trace; the three vectors are filled together, so index i means
    // the same statement in each.
    std::vector<const TTraceEvent*> queries;  // the statements that yield rows
    std::vector<RawStatement> raw;            // the same, adapted
    // Equal traced SQL shares an index: traces A, B, A give 0, 1, 0 and texts = 2.
    std::vector<int> text;                    // for each, its distinct text: 0, 1, ...
    int texts = 0;
};

const MirrorSql& mirrorSql()
{
    static MirrorSql m = [] {
        // The dialogs are needed here because the first call to f.mirrorSql() prints.
        AcceptAll dialogs;
        ScopedDialogs scoped(dialogs);
        Fixture& f = fixture();
        TSqliteConnection& conn = f.connection();
        MirrorSql out;
        QHash<QString, int> texts;
        for (const TTraceEvent& e : f.mirrorSql()) {
            // The dialect adapter resolves names through two lookups on the connection: its
            // routines, mapped onto the adapter's three kinds, and its session tables, where an
            // empty name means none.
            AdaptedSql a = AdaptOracleSql(
                e.sql,
                [&conn](const QString& name) -> std::optional<RoutineRef> {
                    const TSqliteConnection::Routine* r = conn.findRoutine(name);
                    if (!r)
                        return std::nullopt;
                    const RoutineRef::Kind kind = r->kind == TSqliteConnection::RoutineKind::Table ? RoutineRef::Table
                                                  : r->kind == TSqliteConnection::RoutineKind::Procedure
                                                      ? RoutineRef::Procedure
                                                      : RoutineRef::Function;
                    return RoutineRef{kind, r->sqliteName};
                },
                [&conn](const QString& name) -> std::optional<QString> {
                    const QString t = conn.sessionTable(name);
                    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
                });
            // Procedural and multi-statement texts are dropped before anything is pushed, so both
            // sides skip the same statements.
            if (a.procedural || a.statements.size() != 1)
                continue;
            TranslateOracleExpressions(a);
            RawStatement r;
            r.text = a.statements.first().toUtf8();
            // Values follow the engine's parameter order; a name is matched case-insensitively
            // and, among several matches, the last one wins.
            for (const QString& name : a.paramNames) {
                const TBoundParam* value = nullptr;
                for (const TBoundParam& p : e.params)
                    if (p.name.compare(name, Qt::CaseInsensitive) == 0)
                        value = &p;
                r.values.push_back(value);
            }
            out.queries.push_back(&e);
            out.raw.push_back(std::move(r));
            const auto known = texts.constFind(e.sql);
            // The index is keyed by the traced text, not the adapted one; post-increment hands the
            // new text the next free index.
            out.text.push_back(known != texts.constEnd() ? *known : *texts.insert(e.sql, out.texts++));
        }
        if (out.queries.size() < kInvoices)
            throw std::runtime_error("the trace holds fewer statements than invoices");
        return out;
    }();
    return m;
}

void bindRaw(sqlite3_stmt* st, const RawStatement& r)
{
    // Engine parameters are numbered from 1, hence i + 1; a missing or null value is bound as
    // NULL.
    for (int i = 0; i < static_cast<int>(r.values.size()); ++i) {
        const TBoundParam* p = r.values[static_cast<size_t>(i)];
        if (!p || p->value.isNull()) {
            sqlite3_bind_null(st, i + 1);
            continue;
        }
        switch (p->type) {
        case TFieldType::ftFloat: sqlite3_bind_double(st, i + 1, p->value.toDouble()); break;
        case TFieldType::ftInteger:
        case TFieldType::ftSmallint: sqlite3_bind_int64(st, i + 1, p->value.toLongLong()); break;
        default: {
            // Dates and date-times are bound as "yyyy-MM-dd hh:mm:ss" text, anything else as its
            // string form.
            const QByteArray t = p->type == TFieldType::ftDateTime || p->type == TFieldType::ftDate
                                     ? p->value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8()
                                     : p->value.toString().toUtf8();
            // SQLITE_TRANSIENT makes the engine copy the bytes, since t is destroyed at the end of
            // this block.
            sqlite3_bind_text(st, i + 1, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        }
        }
    }
}

// Steps to the end reading every column of every row; the bytes and numbers read.
qint64 scanRaw(sqlite3* db, sqlite3_stmt* st)
{
    // Integers are summed, floats truncated and summed, text and blobs add their byte length, and
    // NULL adds nothing.
    qint64 seen = 0;
    int rc;
    const int n = sqlite3_column_count(st);
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER: seen += sqlite3_column_int64(st, c); break;
            case SQLITE_FLOAT: seen += static_cast<qint64>(sqlite3_column_double(st, c)); break;
            case SQLITE_TEXT:
                // DoNotOptimize forces the text to be fetched even though only its length is used.
                benchmark::DoNotOptimize(sqlite3_column_text(st, c));
                seen += sqlite3_column_bytes(st, c);
                break;
            case SQLITE_BLOB:
                benchmark::DoNotOptimize(sqlite3_column_blob(st, c));
                seen += sqlite3_column_bytes(st, c);
                break;
            default: break;
            }
        }
    }
    // Any end other than SQLITE_DONE throws with the engine's message.
    if (rc != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(db));
    return seen;
}

// Follows the same type mapping as bindRaw, but on a TQuery parameter; a null value clears it.
void setParam(TParam& p, const TBoundParam& v)
{
    if (v.value.isNull()) {
        p.Clear();
        return;
    }
    switch (v.type) {
    case TFieldType::ftFloat: p.setAsFloat(v.value.toDouble()); break;
    case TFieldType::ftInteger:
    case TFieldType::ftSmallint: p.setAsInteger(v.value.toLongLong()); break;
    case TFieldType::ftDate:
    case TFieldType::ftDateTime: p.setAsDateTime(v.value.toDateTime()); break;
    default: p.setAsString(v.value.toString()); break;
    }
}

void BM_MirrorSqlThroughTQuery(benchmark::State& state)
{
    const MirrorSql& m = mirrorSql();
    // One query component per text, as the form has them.
    std::vector<std::unique_ptr<TQuery>> components(static_cast<size_t>(m.texts));
    for (size_t i = 0; i < m.queries.size(); ++i) {
        std::unique_ptr<TQuery>& component = components[static_cast<size_t>(m.text[i])];
        // The component is made and given its SQL at the first occurrence of its text only.
        if (!component) {
            component = std::make_unique<TQuery>();
            component->setDatabaseName(QStringLiteral("Data_Base"));
            component->SQL().setText(m.queries[i]->sql);
        }
    }
    // Each text opened once beforehand, as the raw side prepares each once:
    // the loop measures the runs that follow.
    std::vector<bool> opened(static_cast<size_t>(m.texts), false);
    // The warm-up opens each text once, with the parameters of its first occurrence, and closes
    // it.
    for (size_t i = 0; i < m.queries.size(); ++i) {
        const auto t = static_cast<size_t>(m.text[i]);
        if (opened[t])
            continue;
        opened[t] = true;
        TQuery& q = *components[t];
        for (const TBoundParam& v : m.queries[i]->params)
            setParam(q.ParamByName(v.name), v);
        q.Open();
        q.Close();
    }
    vorna::bench::CountInstructions count(state);
    for (auto _ : state) {
        qint64 seen = 0;
        // The trace is replayed in order, so a component is opened and closed as often as its text
        // was traced.
        for (size_t i = 0; i < m.queries.size(); ++i) {
            const TTraceEvent* e = m.queries[i];
            TQuery& q = *components[static_cast<size_t>(m.text[i])];
            for (const TBoundParam& v : e->params)
                setParam(q.ParamByName(v.name), v);
            q.Open();
            const int fields = q.FieldCount();
            for (; !q.Eof(); q.Next())
                for (int c = 0; c < fields; ++c)
                    seen += q.Fields(c).IsNull() ? 0 : 1;
            q.Close();
        }
        benchmark::DoNotOptimize(seen);
    }
    state.counters["statements"] = static_cast<double>(m.queries.size());
    state.counters["texts"] = m.texts;
}

void BM_MirrorSqlRaw(benchmark::State& state)
{
    const MirrorSql& m = mirrorSql();
    // The native handle of the fixture's own connection, so both sides run on one engine
    // connection.
    sqlite3* db = fixture().connection().native();
    vorna::bench::CountInstructions count(state);
    for (auto _ : state) {
        qint64 seen = 0;
        for (const RawStatement& r : m.raw) {
            sqlite3_stmt* st = nullptr;
            // Prepared and finalized for every statement, as a plain client does.
            if (sqlite3_prepare_v2(db, r.text.constData(), static_cast<int>(r.text.size()), &st, nullptr) != SQLITE_OK)
                throw std::runtime_error(sqlite3_errmsg(db));
            bindRaw(st, r);
            seen += scanRaw(db, st);
            sqlite3_finalize(st);
        }
        benchmark::DoNotOptimize(seen);
    }
    state.counters["statements"] = static_cast<double>(m.raw.size());
}

void BM_MirrorSqlRawPrepared(benchmark::State& state)
{
    const MirrorSql& m = mirrorSql();
    sqlite3* db = fixture().connection().native();
    // One statement per text, as a client keeps them.
    std::vector<sqlite3_stmt*> prepared(static_cast<size_t>(m.texts), nullptr);
    for (size_t i = 0; i < m.raw.size(); ++i) {
        sqlite3_stmt*& st = prepared[static_cast<size_t>(m.text[i])];
        const RawStatement& r = m.raw[i];
        // Each text is prepared once, before the timed loop, from its first occurrence.
        if (!st && sqlite3_prepare_v2(db, r.text.constData(), static_cast<int>(r.text.size()), &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    vorna::bench::CountInstructions count(state);
    for (auto _ : state) {
        qint64 seen = 0;
        for (size_t i = 0; i < m.raw.size(); ++i) {
            const RawStatement& r = m.raw[i];
            sqlite3_stmt*& st = prepared[static_cast<size_t>(m.text[i])];
            if (!st && sqlite3_prepare_v2(db, r.text.constData(), static_cast<int>(r.text.size()), &st, nullptr) != SQLITE_OK)
                throw std::runtime_error(sqlite3_errmsg(db));
            bindRaw(st, r);
            seen += scanRaw(db, st);
            // reset rewinds the statement for its next use, and clear_bindings sets every
            // parameter back to NULL.
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
        }
        benchmark::DoNotOptimize(seen);
    }
    // The count ends before the kept statements are finalized.
    count.finish();
    for (sqlite3_stmt* st : prepared)
        sqlite3_finalize(st);
    state.counters["statements"] = static_cast<double>(m.raw.size());
}

BENCHMARK(BM_MirrorSqlThroughTQuery)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MirrorSqlRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MirrorSqlRawPrepared)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The PDF's fonts need the application.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    // Created before RunPaired, so the application already exists when the fixture builds the form
    // and lays out PDFs.
    QApplication app(argc, argv);
    // Both pairs share the TQuery side, so one TQuery run is compared with each raw variant.
    return vorna::bench::RunPaired(
        argc, argv,
        {{"BM_MirrorSqlThroughTQuery", "BM_MirrorSqlRaw", "mirror SQL of 1,000 invoices, TQuery / raw SQLite", 1.2},
         {"BM_MirrorSqlThroughTQuery", "BM_MirrorSqlRawPrepared",
          "mirror SQL of 1,000 invoices, TQuery / raw SQLite with statements kept prepared", 1.15}},
        5,
        "invoice_mirror_bench: 1,000 invoices of the quemora mirror laid out to the text dump and to PDF\n"
        "(invoices per second, peak memory), and the SQL those invoices run, through TQuery against the\n"
        "engine's C API on the same connection with the same adapted statements, prepared anew or kept.");
}
