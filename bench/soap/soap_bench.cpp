// Writing and reading a large nested record tree through the data-contract
// runtime, against building and parsing the same document directly with
// pugixml. Goals: writing within 1.5x of pugixml building the same document;
// reading (objects built) within 4x of pugixml parsing and walking it (no
// objects: a floor). Wall time, CPU time and, where the kernel lets a
// process count them, instructions: `soap_bench --help` says more.

#include "platform/soap/soap_array.h"
#include "platform/soap/xml_reader.h"
#include "platform/soap/xml_writer.h"
#include "bench/support/instructions.h"
#include "bench/support/paired_main.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstdint>
#include <cstdio>
#include <cstring>

using namespace vorna::soap;

namespace {

// Builds one in-memory tree of 2,000 orders from hand-written type descriptions and measures four
// things on it: the runtime writing it, pugixml building the same document from the same objects,
// the runtime reading the written document back into objects, and pugixml parsing and walking that
// document. The tree comes from carga(), and readInput() writes it once for both readers.
// BM_PugixmlBuild first checks that its output matches the runtime's byte for byte, and refuses to
// run if it does not. main pairs each runtime benchmark with its pugixml reference. The reporter
// prints the pairs' median ratios in wall time, CPU time and instructions.
const char kNs[] = "http://schemas.datacontract.org/2004/07/Dominio.ObjetosDeValor.Embarcador.Carga";
const char* const kTipos[] = {"Entrega", "Coleta", "Reentrega"};
// The three names are indexed by an order's Tipo slot; carga() stores i % 3 there, so every index
// stays in 0..2, and pugixmlBuild indexes kTipos directly with it.
const EnumInfo kTipoPedido{kNs, "TipoPedido", kTipos, 3};

// Declared ahead because the member tables below take their addresses before the definitions
// further down.
extern const ClassInfo kEndereco;
extern const ClassInfo kPedido;
extern const ListInfo kArrayOfPedido;

// A slot's index is its position in this table: Filler, carga() and pugixmlBuild address members
// by these positions. The count given to the ClassInfo must equal the table's length.
const MemberInfo kEnderecoMembers[] = {
    {"Bairro", TypeRef{Kind::String}, Occurs::OptNil},
    {"CEP", TypeRef{Kind::String}, Occurs::OptNil},
    {"CodigoIBGE", TypeRef{Kind::Int}, Occurs::Opt},
    {"Logradouro", TypeRef{Kind::String}, Occurs::OptNil},
    {"Numero", TypeRef{Kind::String}, Occurs::OptNil},
};
// Slots 0 to 7 in this order; pugixmlBuild appends the elements in the same order, which the
// byte-for-byte check in BM_PugixmlBuild depends on.
const MemberInfo kPedidoMembers[] = {
    {"Codigo", TypeRef{Kind::Int}, Occurs::Opt},
    {"DataPrevisao", TypeRef{Kind::DateTime}, Occurs::OptNil},
    {"Destino", TypeRef{Kind::Record, nullptr, &kEndereco}, Occurs::OptNil},
    {"Numero", TypeRef{Kind::String}, Occurs::OptNil},
    {"Origem", TypeRef{Kind::Record, nullptr, &kEndereco}, Occurs::OptNil},
    {"Peso", TypeRef{Kind::Decimal}, Occurs::Opt},
    {"Tipo", TypeRef{Kind::Enum, &kTipoPedido}, Occurs::Opt},
    {"Valor", TypeRef{Kind::Double}, Occurs::Opt},
};
const MemberInfo kCargaMembers[] = {
    {"Numero", TypeRef{Kind::String}, Occurs::OptNil},
    {"Pedidos", TypeRef{Kind::List, nullptr, nullptr, &kArrayOfPedido}, Occurs::OptNil},
    {"Protocolo", TypeRef{Kind::Long}, Occurs::Opt},
};

// Each create function returns a fresh TRemotable described by its own ClassInfo; callers take
// ownership through unique_ptr.
const ClassInfo kEndereco{kNs, "Endereco", "bench::Endereco", kEnderecoMembers, 5,
                          [] { return new TRemotable(kEndereco); }};
const ClassInfo kPedido{kNs, "Pedido", "bench::Pedido", kPedidoMembers, 8, [] { return new TRemotable(kPedido); }};
const ClassInfo kCarga{kNs, "Carga", "bench::Carga", kCargaMembers, 3, [] { return new TRemotable(kCarga); }};
// The list's items are Pedido records, each written under an element named "Pedido".
const ListInfo kArrayOfPedido{kNs, "ArrayOfPedido", TypeRef{Kind::Record, nullptr, &kPedido}, "Pedido",
                              &TArray<TRemotable>::create};

// Fills a slot the way a generated setter does.
struct Filler : TRemotable {
    // The comma operator stores the value and then marks the slot specified, both in one
    // statement.
    static void text(TRemotable& r, int i, const QString& v) { r.slot(i).s = v, r.markSpecified(i); }
    static void integer(TRemotable& r, int i, int v) { r.slot(i).v.i = v, r.markSpecified(i); }
    static void object(TRemotable& r, int i, std::unique_ptr<Owned> v) { r.slot(i).obj = std::move(v), r.markSpecified(i); }
};

// Only the number-dependent fields vary: for i = 5, CodigoIBGE is 3550308 + 5 and Numero is "105".
std::unique_ptr<TRemotable> endereco(int i)
{
    auto e = std::unique_ptr<TRemotable>(kEndereco.create());
    Filler::text(*e, 0, QStringLiteral("Jardim São Paulo"));
    Filler::text(*e, 1, QStringLiteral("02045-000"));
    Filler::integer(*e, 2, 3550308 + i);
    Filler::text(*e, 3, QStringLiteral("Avenida Leôncio de Magalhães"));
    Filler::text(*e, 4, QString::number(100 + i));
    return e;
}

std::unique_ptr<TRemotable> carga(int pedidos)
{
    auto c = std::unique_ptr<TRemotable>(kCarga.create());
    Filler::text(*c, 0, QStringLiteral("CARGA-2024-000123"));
    auto list = std::make_unique<TArray<TRemotable>>();
    for (int i = 0; i < pedidos; ++i) {
        // Origem is built from i + 1, so an order's two addresses differ: order 5 gets Destino
        // Numero "105" and Origem Numero "106".
        auto p = std::unique_ptr<TRemotable>(kPedido.create());
        Filler::integer(*p, 0, i);
        Filler::object(*p, 1, TXSDateTime::fromXS(u"2024-03-15T08:30:00-03:00"));
        Filler::object(*p, 2, endereco(i));
        Filler::text(*p, 3, QStringLiteral("PED-%1").arg(i));
        Filler::object(*p, 4, endereco(i + 1));
        Filler::object(*p, 5, std::make_unique<TXSDecimal>(u"1234.567"));
        Filler::integer(*p, 6, i % 3);
        // No Filler helper takes a double, so the slot's value is set and marked specified by
        // hand; the long Protocolo below is set the same way.
        p->slot(7).v.d = 98765.25 + i;
        p->markSpecified(7);
        list->append(std::move(p));
    }
    // The list is moved into the Carga's slot only once every order has been appended to it.
    Filler::object(*c, 1, std::move(list));
    c->slot(2).v.l = 9000000001LL;
    c->markSpecified(2);
    return c;
}

// The same count is used for the write, read and build trees, and it is the "2,000 orders" that
// the usage text names.
constexpr int kPedidos = 2000;

using vorna::bench::InstructionCounter;

// Runs the timed loop of a benchmark, counting its instructions when that is
// possible ("instructions" is then a column, per iteration).
template <class Body>
void timed(benchmark::State& state, Body body)
{
    // One counter per call, so each repetition counts on its own. It covers every iteration of the
    // loop, and kAvgIterations divides the total by the iteration count.
    InstructionCounter counter;
    if (counter.available())
        counter.start();
    for (auto _ : state)
        body();
    if (counter.available())
        state.counters["instructions"] = benchmark::Counter(double(counter.stop()), benchmark::Counter::kAvgIterations);
}

// The document both readers read, written once.
const QByteArray& readInput()
{
    // Static local: written on the first call only, so neither reader's timing includes producing
    // its input.
    static const QByteArray xml = WriteDocument(*carga(kPedidos));
    return xml;
}

void BM_RuntimeWrite(benchmark::State& state)
{
    const auto tree = carga(kPedidos);
    size_t bytes = 0;
    timed(state, [&] {
        QByteArray xml = WriteDocument(*tree);
        // Every iteration writes the same tree, so the last iteration's size stands for each one
        // in SetBytesProcessed.
        bytes = size_t(xml.size());
        benchmark::DoNotOptimize(xml);
    });
    state.SetBytesProcessed(int64_t(bytes) * state.iterations());
}
BENCHMARK(BM_RuntimeWrite)->Unit(benchmark::kMillisecond);

// One read, the objects freed again: what an iteration costs. Not inlined,
// so that callgrind can count it alone (see --help).
[[gnu::noinline]] void runtimeReadOnce(const QByteArray& xml)
{
    // The object is destroyed on return, so freeing the tree is part of each measured read, as its
    // comment says.
    auto obj = ReadDocument(xml, kCarga);
    benchmark::DoNotOptimize(obj);
}

void BM_RuntimeRead(benchmark::State& state)
{
    const QByteArray& xml = readInput();
    timed(state, [&] { runtimeReadOnce(xml); });
    state.SetBytesProcessed(int64_t(xml.size()) * state.iterations());
}
BENCHMARK(BM_RuntimeRead)->Unit(benchmark::kMillisecond);

// The same document built directly with pugixml from the same in-memory
// values (so the QString to UTF-8 conversions are paid here too).
struct StringSink : pugi::xml_writer {
    std::string out;
    // pugixml may call write several times during save; each chunk is appended to the accumulated
    // string.
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

void addEndereco(pugi::xml_node parent, const char* name, const TRemotable& e)
{
    pugi::xml_node n = parent.append_child(name);
    // Elements follow kEnderecoMembers' order and carry the q1 prefix that the root declares.
    n.append_child("q1:Bairro").text().set(e.slot(0).s.toUtf8().constData());
    n.append_child("q1:CEP").text().set(e.slot(1).s.toUtf8().constData());
    n.append_child("q1:CodigoIBGE").text().set(e.slot(2).v.i);
    n.append_child("q1:Logradouro").text().set(e.slot(3).s.toUtf8().constData());
    n.append_child("q1:Numero").text().set(e.slot(4).s.toUtf8().constData());
}

std::string pugixmlBuild(const TRemotable* tree)
{
    {
        pugi::xml_document doc;
        pugi::xml_node root = doc.append_child("q1:Carga");
        root.append_attribute("xmlns:q1") = kNs;
        root.append_child("q1:Numero").text().set(tree->slot(0).s.toUtf8().constData());
        pugi::xml_node list = root.append_child("q1:Pedidos");
        // The casts rely on carga()'s layout: slot 1 holds the list, slots 1, 2, 4 and 5 of each
        // order hold a date-time, two records and a decimal.
        const auto& pedidos = static_cast<const TArrayBase&>(*tree->slot(1).obj);
        for (int i = 0; i < pedidos.size(); ++i) {
            const auto& p = static_cast<const TRemotable&>(*pedidos.item(i).obj);
            pugi::xml_node n = list.append_child("q1:Pedido");
            n.append_child("q1:Codigo").text().set(p.slot(0).v.i);
            n.append_child("q1:DataPrevisao")
                .text()
                .set(static_cast<const TXSDateTime&>(*p.slot(1).obj).NativeToXS().toUtf8().constData());
            addEndereco(n, "q1:Destino", static_cast<const TRemotable&>(*p.slot(2).obj));
            n.append_child("q1:Numero").text().set(p.slot(3).s.toUtf8().constData());
            addEndereco(n, "q1:Origem", static_cast<const TRemotable&>(*p.slot(4).obj));
            n.append_child("q1:Peso").text().set(
                static_cast<const TXSDecimal&>(*p.slot(5).obj).DecimalString().toUtf8().constData());
            n.append_child("q1:Tipo").text().set(kTipos[p.slot(6).v.i]);
            n.append_child("q1:Valor").text().set(p.slot(7).v.d);
        }
        // The long long cast picks pugixml's 64-bit overload, since 9000000001 does not fit in an
        // int.
        root.append_child("q1:Protocolo").text().set(static_cast<long long>(tree->slot(2).v.l));
        // The declaration goes into the sink first, as the runtime writes it:
        // no second copy of the document on this side either.
        StringSink sink;
        sink.out.reserve(1 << 20);
        sink.out = R"(<?xml version="1.0" encoding="utf-8"?>)";
        // format_raw writes no indentation or newlines; format_no_declaration stops pugixml from
        // adding a second declaration after the one already in the sink.
        doc.save(sink, "", pugi::format_raw | pugi::format_no_declaration);
        return std::move(sink.out);
    }
}

void BM_PugixmlBuild(benchmark::State& state)
{
    const auto tree = carga(kPedidos);
    // Both sides must produce the very same document for the comparison to mean anything.
    if (pugixmlBuild(tree.get()) != WriteDocument(*tree).toStdString()) {
        state.SkipWithError("pugixml and the runtime wrote different documents");
        return;
    }
    size_t bytes = 0;
    timed(state, [&] {
        std::string out = pugixmlBuild(tree.get());
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    });
    state.SetBytesProcessed(int64_t(bytes) * state.iterations());
}
BENCHMARK(BM_PugixmlBuild)->Unit(benchmark::kMillisecond);

// Parsing the same document with pugixml and walking every element, without
// building objects: the floor for the runtime's reader.
[[gnu::noinline]] void pugixmlParseOnce(const QByteArray& xml)
{
    pugi::xml_document doc;
    // Only the order elements' direct children are read; the sum of their text lengths gives the
    // walk a result that DoNotOptimize keeps from being optimised away.
    doc.load_buffer(xml.constData(), size_t(xml.size()));
    size_t texts = 0;
    for (pugi::xml_node p : doc.document_element().child("q1:Pedidos").children())
        for (pugi::xml_node m : p.children())
            texts += std::strlen(m.child_value());
    benchmark::DoNotOptimize(texts);
}

void BM_PugixmlParse(benchmark::State& state)
{
    const QByteArray& xml = readInput();
    timed(state, [&] { pugixmlParseOnce(xml); });
    state.SetBytesProcessed(int64_t(xml.size()) * state.iterations());
}
BENCHMARK(BM_PugixmlParse)->Unit(benchmark::kMillisecond);

// The pairs' ratios of CPU time and of instructions, beside the wall-time
// ratios the shared reporter prints.
class CpuAndInstructionRatios : public vorna::bench::MedianRatioReporter {
public:
    // The base reporter receives its own copy of the pairs; pairs_ keeps the moved original for
    // the CPU and instruction lines.
    explicit CpuAndInstructionRatios(std::vector<vorna::bench::Pair> pairs)
        : MedianRatioReporter(pairs), pairs_(std::move(pairs))
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            // Only the "median" aggregate is kept. With the aggregates-only option that main adds,
            // aggregates are the only runs passed in.
            if (r.run_type != Run::RT_Aggregate || r.aggregate_name != "median")
                continue;
            cpu_[r.run_name.str()] = r.GetAdjustedCPUTime();
            if (const auto it = r.counters.find("instructions"); it != r.counters.end())
                instructions_[r.run_name.str()] = it->second.value;
        }
        // The base reporter still receives every run, so it can gather its wall-time samples and
        // print the table.
        MedianRatioReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        // The base's table, per-benchmark ranges and pair lines are printed first; these lines
        // follow them.
        MedianRatioReporter::Finalize();
        const auto ratio = [](const std::map<std::string, double>& m, const vorna::bench::Pair& p) {
            const auto o = m.find(p.ours);
            const auto r = m.find(p.reference);
            // Returns 0 when either side is missing or the reference median is not positive.
            // Otherwise it is ours over reference: medians of 12 ms and 8 ms give 1.50.
            return o == m.end() || r == m.end() || r->second <= 0 ? 0.0 : o->second / r->second;
        };
        for (const vorna::bench::Pair& p : pairs_) {
            // A CPU ratio of 0 means one side has no median, so the whole line is skipped; an
            // instruction ratio of 0 only changes the wording.
            if (ratio(cpu_, p) <= 0)
                continue;  // a side filtered out
            std::printf("%s / %s: CPU %.2fx", p.ours.c_str(), p.reference.c_str(), ratio(cpu_, p));
            if (const double i = ratio(instructions_, p); i > 0)
                std::printf(", instructions %.2fx", i);
            else
                std::printf(", instructions not counted here (perf_event_open refused; see --help)");
            std::printf("\n");
        }
    }

private:
    std::vector<vorna::bench::Pair> pairs_;
    std::map<std::string, double> cpu_;
    std::map<std::string, double> instructions_;
};

const char kUsage[] =
    "soap_bench: the data-contract runtime against pugixml on one document of 2,000 orders.\n"
    "\n"
    "  BM_RuntimeWrite / BM_PugixmlBuild  writing the document from the same objects (goal: within 1.5x)\n"
    "  BM_RuntimeRead  / BM_PugixmlParse  reading it: objects built and freed again / pugixml parsing\n"
    "                                     and walking it, no objects: the floor (goal: within 4x)\n"
    "\n"
    "Each benchmark runs five times; the table shows wall time, CPU time and, where perf_event_open\n"
    "is allowed, user-space instructions per iteration; the pairs' ratios follow, of the medians.\n"
    "On a shared machine the instructions are the steady figure. Where the kernel refuses the\n"
    "counter, callgrind counts them per iteration:\n"
    "  valgrind --tool=callgrind --toggle-collect='*runtimeReadOnce*' soap_bench \\\n"
    "      --benchmark_filter=BM_RuntimeRead --benchmark_repetitions=1 --benchmark_min_time=0.01\n"
    "  (and '*pugixmlParseOnce*' with BM_PugixmlParse); divide the total by the calls.\n"
    "\n"
    "Options: --help, and Google Benchmark's own (--benchmark_filter=REGEX,\n"
    "--benchmark_repetitions=N, --benchmark_min_time=SECONDS, --benchmark_format=json, ...).\n";

} // namespace

int main(int argc, char** argv)
{
    // Handled before benchmark::Initialize, so --help prints only kUsage and runs no benchmark.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    std::vector<vorna::bench::Pair> pairs{
        {"BM_RuntimeWrite", "BM_PugixmlBuild", "runtime write / pugixml build of the same document", 1.5},
        {"BM_RuntimeRead", "BM_PugixmlParse",
         "runtime read (objects built) / pugixml parse and walk (no objects): the floor", 4}};
    // Five runs of each unless told otherwise, as every paired bench does.
    std::vector<char*> args(argv, argv + argc);
    // 23 is the length of "--benchmark_repetitions", so both the "=N" form and the bare flag count
    // as given.
    bool given = false;
    for (char* a : args)
        given = given || std::strncmp(a, "--benchmark_repetitions", 23) == 0;
    std::string reps = "--benchmark_repetitions=5";
    std::string aggregates = "--benchmark_report_aggregates_only=true";
    // Both flags are added only when no repetitions flag was given; an explicit count also leaves
    // the per-run rows in the table.
    if (!given) {
        // args points into reps and aggregates, so these strings must live until Initialize has
        // read them, which their scope in main ensures.
        args.push_back(reps.data());
        args.push_back(aggregates.data());
    }
    int count = int(args.size());
    // argv-style arrays end in a null pointer, which count leaves out; Initialize may remove the
    // flags it recognises and lower count.
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    CpuAndInstructionRatios reporter(std::move(pairs));
    // The reporter is passed explicitly, so the ratio lines follow the console table on the same
    // stream.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
