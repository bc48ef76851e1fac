// Cost of turning a finished job into its outputs: a 50-page job shaped like
// invoice mirrors (about 60 texts a page on a 100 x 165 grid).
#include "platform/textprint/escp_encoder.h"
#include "platform/textprint/text_dump.h"
#include "platform/textprint/text_page_painter.h"

#include "bench/support/paired_main.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>

namespace {

using namespace vorna;

// Builds a job of `pages` identical invoice-like pages; each page holds the page number plus 59
// lines of three texts, so 178 placed texts a page and 8900 for the 50-page benchmarks.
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
    // The job is built before the timed loop, so only the conversion is measured.
    const TTextDocument doc = invoiceJob(50);
    vorna::bench::CountInstructions count(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(dumpText(doc));
}
BENCHMARK(BM_TextDump)->Unit(benchmark::kMillisecond);

void BM_EscP(benchmark::State& state)
{
    const TTextDocument doc = invoiceJob(50);
    vorna::bench::CountInstructions count(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(encodeEscP(doc));
}
BENCHMARK(BM_EscP)->Unit(benchmark::kMillisecond);

void BM_Pdf(benchmark::State& state)
{
    const TTextDocument doc = invoiceJob(50);
    // The temporary folder and the PDF written into it are removed when the benchmark returns;
    // every iteration overwrites the same file.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("job.pdf"));
    vorna::bench::CountInstructions count(state);
    for (auto _ : state)
        writePdf(doc, path);
}
BENCHMARK(BM_Pdf)->Unit(benchmark::kMillisecond);

// The reference: the same texts at the same places on pages of the same size,
// drawn straight onto a QPdfWriter with one font per style worked out once.
// It is what anyone would write by hand for one known job, so the ratio shows
// what the printer's generality costs.
void BM_PdfStraight(benchmark::State& state)
{
    const TTextDocument doc = invoiceJob(50);
    const TGridSettings& g = doc.grid;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("straight.pdf"));
    vorna::bench::CountInstructions count(state);
    for (auto _ : state) {
        // A new writer each iteration, so every pass writes the whole 50-page file again, as
        // BM_Pdf does.
        QPdfWriter writer(path);
        writer.setPageSize(QPageSize(QSizeF(g.pageWidthInches(), g.pageHeightInches()), QPageSize::Inch,
                                     QString(), QPageSize::ExactMatch));
        // With zero margins the painter's origin is the page corner, so grid positions map
        // straight to device units.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        const double dpi = writer.logicalDpiX();
        const double columnWidth = g.columnWidthInches() * dpi;
        const double lineHeight = g.lineHeightInches() * dpi;
        struct Face {
            QFont font;
            double ascent;
            double scaleX;
        };
        // Rebuilt each iteration, so font setup is paid once per style per pass rather than once
        // per text.
        std::map<int, Face> faces;
        for (int p = 0; p < doc.pageCount(); ++p) {
            if (p > 0)
                writer.newPage();
            for (const TPlacedText& t : doc.pages.at(p).texts) {
                auto face = faces.find(t.style);
                if (face == faces.end()) {
                    QFont font(QStringLiteral("DejaVu Sans Mono"));
                    font.setHintingPreference(QFont::PreferNoHinting);
                    font.setKerning(false);
                    font.setBold(t.style & TextStyle::Bold);
                    font.setPointSizeF(100);
                    // Scales the font so its height fills one grid line: if 100 pt measured 120
                    // units and a line is 50 units, the size becomes 100 * 50 / 120, about 41.7
                    // pt.
                    font.setPointSizeF(100 * lineHeight / QFontMetricsF(font, &writer).height());
                    const QFontMetricsF metrics(font, &writer);
                    // One cell's width from the style's pitch: at 10 characters per inch and 1200
                    // dpi a cell is 120 units; expanded text doubles it.
                    double charWidth = dpi / textPitch(t.style, g.defaultSize);
                    if (t.style & TextStyle::Expanded)
                        charWidth *= 2;
                    // scaleX squeezes or stretches the glyphs so the advance of '0', and so every
                    // monospaced glyph, matches one cell.
                    face = faces.emplace(t.style, Face{font, metrics.ascent(),
                                                       charWidth / metrics.horizontalAdvance(QLatin1Char('0'))})
                               .first;
                }
                painter.save();
                // Columns and lines count from 1; adding the ascent puts the baseline inside the
                // line rather than the text's top on it.
                painter.translate((t.col - 1) * columnWidth, (t.line - 1) * lineHeight + face->second.ascent);
                // The save and restore around this keep each text's scale and translation from
                // adding up over later texts.
                painter.scale(face->second.scaleX, 1.0);
                painter.setFont(face->second.font);
                painter.drawText(QPointF(0, 0), t.text);
                painter.restore();
            }
        }
    }
}
BENCHMARK(BM_PdfStraight)->Unit(benchmark::kMillisecond);

void BM_PreviewPage(benchmark::State& state)
{
    const TTextDocument doc = invoiceJob(1);
    vorna::bench::CountInstructions count(state);
    // The painter is built anew each iteration, so its setup is measured along with the page.
    for (auto _ : state)
        benchmark::DoNotOptimize(TTextPagePainter(doc).renderPage(0, 96));
}
BENCHMARK(BM_PreviewPage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Set before QGuiApplication is created, so fonts and PDF writing work without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Reports BM_Pdf against BM_PdfStraight, the label naming the first as the printer's PDF and
    // the second as the hand-written one.
    return vorna::bench::RunPaired(
        argc, argv, {{"BM_Pdf", "BM_PdfStraight", "text printer PDF / the same pages drawn straight with QPdfWriter", 1.2}},
        5,
        "textprint_bench: a finished 50-page job shaped like invoice mirrors turned into the text dump, the\n"
        "ESC/P stream, a PDF and a preview page; the PDF against the same texts drawn straight onto a\n"
        "QPdfWriter with one font per style worked out once.");
}
