// libFuzzer entry point for the report PDF writer's text path: any text (of
// every plane, with combining marks, bidi controls, lone surrogates,
// controls and non-characters) is shaped, mapped back to its characters
// and written; the file must come out whole, with valid text for readers.
// Anything else (a crash, a leak, a broken file) is a finding.
//
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DVORNA_FUZZ=ON
//   ninja -C build-fuzz pdf_text_fuzz
//   export LSAN_OPTIONS=suppressions=tests/report/pdf_text_fuzz.supp
//   build-fuzz/bin/pdf_text_fuzz -max_len=1024 -rss_limit_mb=4096 NEW_DIR tests/report/pdf_text_corpus

#include "pdf_text_case.h"

#include "platform/report/pdf_report_writer.h"

#include <QGuiApplication>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vorna;
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = test::FuzzText(input);
    const QString valid = PdfValidText(text);
    if (!test::IsValidPdfText(valid) || PdfValidText(valid) != valid) {
        std::fprintf(stderr, "text left invalid\n");
        std::abort();
    }
    // Empty: a font the writer does not embed (one without TrueType
    // outlines) was chosen for some character; the report then goes
    // through Qt's PDF paint device.
    const QByteArray pdf = test::WriteTextPdf(text, size > 1 ? quint8(data[1]) : 0);
    if (pdf.isEmpty())
        return 0;
    if (const QString error = test::PdfStructureError(pdf); !error.isEmpty()) {
        std::fprintf(stderr, "broken file: %s\n", qPrintable(error));
        std::abort();
    }
    return 0;
}
