// Cost of turning a finished job into its outputs: a 50-page job shaped like
// invoice mirrors (about 60 texts a page on a 100 x 165 grid).
#include "platform/textprint/escp_encoder.h"
#include "platform/textprint/text_dump.h"
#include "platform/textprint/text_page_painter.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using namespace vorna;

TTextDocument invoiceJob(int pages)
{
    TTextDocument doc;
    doc.grid = TGridSettings{100, 165, TTamanhoQteLPP::Oito, TFonteTamanho::S20cpp};
    for (int p = 0; p < pages; ++p) {
        TTextPage page;
        page.texts.append({1, 127, QStringLiteral("%1").arg(p + 1, 6, 10, QLatin1Char('0')), TextStyle::Expanded, {}});
        for (int line = 31; line < 90; ++line) {
            page.texts.append({line, 11, QStringLiteral("%1").arg(line * 37, 6), 0, {}});
            page.texts.append({line, 20, QStringLiteral("PRODUTO CONGELADO CORTE BOVINO %1").arg(line), 0, {}});
            page.texts.append({line, 124, QStringLiteral("1.234,56"), TextStyle::Cpi17, {}});
        }
        doc.pages.append(page);
    }
    return doc;
}

void BM_TextDump(benchmark::State& state)
{
    const TTextDocument doc = invoiceJob(50);
    for (auto _ : state)
        benchmark::DoNotOptimize(dumpText(doc));
}
BENCHMARK(BM_TextDump)->Unit(benchmark::kMillisecond);

void BM_EscP(benchmark::State& state)
{
    const TTextDocument doc = invoiceJob(50);
    for (auto _ : state)
        benchmark::DoNotOptimize(encodeEscP(doc));
}
BENCHMARK(BM_EscP)->Unit(benchmark::kMillisecond);

void BM_Pdf(benchmark::State& state)
{
    const TTextDocument doc = invoiceJob(50);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("job.pdf"));
    for (auto _ : state)
        writePdf(doc, path);
}
BENCHMARK(BM_Pdf)->Unit(benchmark::kMillisecond);

void BM_PreviewPage(benchmark::State& state)
{
    const TTextDocument doc = invoiceJob(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(TTextPagePainter(doc).renderPage(0, 96));
}
BENCHMARK(BM_PreviewPage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
