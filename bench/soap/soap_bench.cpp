// Writing and reading a large nested record tree through the data-contract
// runtime, against building and parsing the same document directly with
// pugixml. The runtime's goal is to stay within 1.5x of pugixml.

#include "platform/soap/soap_array.h"
#include "platform/soap/xml_reader.h"
#include "platform/soap/xml_writer.h"
#include "bench/support/paired_main.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <sstream>

using namespace vorna::soap;

namespace {

const char kNs[] = "http://schemas.datacontract.org/2004/07/Dominio.ObjetosDeValor.Embarcador.Carga";
const char* const kTipos[] = {"Entrega", "Coleta", "Reentrega"};
const EnumInfo kTipoPedido{kNs, "TipoPedido", kTipos, 3};

extern const ClassInfo kEndereco;
extern const ClassInfo kPedido;
extern const ListInfo kArrayOfPedido;

const MemberInfo kEnderecoMembers[] = {
    {"Bairro", TypeRef{Kind::String}, Occurs::OptNil},
    {"CEP", TypeRef{Kind::String}, Occurs::OptNil},
    {"CodigoIBGE", TypeRef{Kind::Int}, Occurs::Opt},
    {"Logradouro", TypeRef{Kind::String}, Occurs::OptNil},
    {"Numero", TypeRef{Kind::String}, Occurs::OptNil},
};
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

const ClassInfo kEndereco{kNs, "Endereco", "bench::Endereco", kEnderecoMembers, 5,
                          [] { return new TRemotable(kEndereco); }};
const ClassInfo kPedido{kNs, "Pedido", "bench::Pedido", kPedidoMembers, 8, [] { return new TRemotable(kPedido); }};
const ClassInfo kCarga{kNs, "Carga", "bench::Carga", kCargaMembers, 3, [] { return new TRemotable(kCarga); }};
const ListInfo kArrayOfPedido{kNs, "ArrayOfPedido", TypeRef{Kind::Record, nullptr, &kPedido}, "Pedido",
                              &TArray<TRemotable>::create};

// Fills a slot the way a generated setter does.
struct Filler : TRemotable {
    static void text(TRemotable& r, int i, const QString& v) { r.slot(i).s = v, r.markSpecified(i); }
    static void integer(TRemotable& r, int i, int v) { r.slot(i).v.i = v, r.markSpecified(i); }
    static void object(TRemotable& r, int i, std::unique_ptr<Owned> v) { r.slot(i).obj = std::move(v), r.markSpecified(i); }
};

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
        auto p = std::unique_ptr<TRemotable>(kPedido.create());
        Filler::integer(*p, 0, i);
        Filler::object(*p, 1, TXSDateTime::fromXS(u"2024-03-15T08:30:00-03:00"));
        Filler::object(*p, 2, endereco(i));
        Filler::text(*p, 3, QStringLiteral("PED-%1").arg(i));
        Filler::object(*p, 4, endereco(i + 1));
        Filler::object(*p, 5, std::make_unique<TXSDecimal>(u"1234.567"));
        Filler::integer(*p, 6, i % 3);
        p->slot(7).v.d = 98765.25 + i;
        p->markSpecified(7);
        list->append(std::move(p));
    }
    Filler::object(*c, 1, std::move(list));
    c->slot(2).v.l = 9000000001LL;
    c->markSpecified(2);
    return c;
}

constexpr int kPedidos = 2000;

void BM_RuntimeWrite(benchmark::State& state)
{
    const auto tree = carga(kPedidos);
    size_t bytes = 0;
    for (auto _ : state) {
        QByteArray xml = WriteDocument(*tree);
        bytes = size_t(xml.size());
        benchmark::DoNotOptimize(xml);
    }
    state.SetBytesProcessed(int64_t(bytes) * state.iterations());
}
BENCHMARK(BM_RuntimeWrite)->Unit(benchmark::kMillisecond);

void BM_RuntimeRead(benchmark::State& state)
{
    const QByteArray xml = WriteDocument(*carga(kPedidos));
    for (auto _ : state) {
        auto obj = ReadDocument(xml, kCarga);
        benchmark::DoNotOptimize(obj);
    }
    state.SetBytesProcessed(int64_t(xml.size()) * state.iterations());
}
BENCHMARK(BM_RuntimeRead)->Unit(benchmark::kMillisecond);

// The same document built directly with pugixml from the same in-memory
// values (so the QString to UTF-8 conversions are paid here too).
struct StringSink : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

void addEndereco(pugi::xml_node parent, const char* name, const TRemotable& e)
{
    pugi::xml_node n = parent.append_child(name);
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
        root.append_child("q1:Protocolo").text().set(static_cast<long long>(tree->slot(2).v.l));
        // The declaration goes into the sink first, as the runtime writes it:
        // no second copy of the document on this side either.
        StringSink sink;
        sink.out.reserve(1 << 20);
        sink.out = R"(<?xml version="1.0" encoding="utf-8"?>)";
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
    for (auto _ : state) {
        std::string out = pugixmlBuild(tree.get());
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(bytes) * state.iterations());
}
BENCHMARK(BM_PugixmlBuild)->Unit(benchmark::kMillisecond);

// Parsing the same document with pugixml and walking every element, without
// building objects: the floor for the runtime's reader.
void BM_PugixmlParse(benchmark::State& state)
{
    const QByteArray xml = WriteDocument(*carga(kPedidos));
    for (auto _ : state) {
        pugi::xml_document doc;
        doc.load_buffer(xml.constData(), size_t(xml.size()));
        size_t texts = 0;
        for (pugi::xml_node p : doc.document_element().child("q1:Pedidos").children())
            for (pugi::xml_node m : p.children())
                texts += std::strlen(m.child_value());
        benchmark::DoNotOptimize(texts);
    }
    state.SetBytesProcessed(int64_t(xml.size()) * state.iterations());
}
BENCHMARK(BM_PugixmlParse)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return vorna::bench::RunPaired(
        argc, argv,
        {{"BM_RuntimeWrite", "BM_PugixmlBuild", "runtime write / pugixml build of the same document", 1.5},
         {"BM_RuntimeRead", "BM_PugixmlParse",
          "runtime read (objects built) / pugixml parse and walk (no objects): the floor", 0}});
}
