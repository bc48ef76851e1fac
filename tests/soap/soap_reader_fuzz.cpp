// libFuzzer entry point: any byte string given to the reader either becomes
// an object (which must then write without trouble) or fails with ESoapError.
// Anything else (a crash, a leak, another exception) is a finding. So is a
// document that the reader's one walk (checking as it builds) and its
// check-first read do not take alike: one accepting what the other refuses,
// or the two storing different values or warnings.
//
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DVORNA_FUZZ=ON
//   ninja -C build-fuzz soap_reader_fuzz
//   build-fuzz/bin/soap_reader_fuzz -max_len=4096 NEW_DIR tests/soap/soap_reader_corpus

#include "test_model.h"

#include "platform/soap/soap_error.h"
#include "platform/soap/xml_reader.h"
#include "platform/soap/xml_reader_impl.h"
#include "platform/soap/xml_writer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

struct Outcome {
    bool accepted = false;
    QByteArray written;  // what was stored, written again
    QStringList warnings;
};

template <class Read>
Outcome outcome(Read read, const QByteArray& xml, const vorna::soap::ReaderLimits& limits)
{
    using namespace vorna::soap;
    Outcome o;
    try {
        ReadReport report;
        const auto obj = read(xml, test::kParent, limits, &report);
        o.accepted = true;
        o.warnings = report.warnings;
        try {
            o.written = WriteDocument(*obj, Encoding::Utf8);
        } catch (const ESoapError& e) {
            o.written = "refused to write: " + e.message().toUtf8();
        }
    } catch (const ESoapError&) {
    }
    return o;
}

[[noreturn]] void finding(const char* what)
{
    std::fprintf(stderr, "one-walk and check-first reads differ: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vorna::soap;
    const QByteArray xml = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    ReaderLimits limits;
    limits.maxBytes = 1 << 20;
    limits.maxDepth = 16;
    try {
        ReadReport report;
        const auto obj = ReadDocument(xml, test::kParent, limits, &report);
        for (Encoding enc : {Encoding::Utf8, Encoding::Latin1}) {
            try {
                WriteDocument(*obj, enc);
            } catch (const ESoapError&) {
                // text read from the document that the encoding cannot carry
            }
        }
    } catch (const ESoapError&) {
    }
    const Outcome oneWalk = outcome(&detail::ReadDocumentOneWalk, xml, limits);
    const Outcome checkedFirst = outcome(&detail::ReadDocumentCheckedFirst, xml, limits);
    if (oneWalk.accepted != checkedFirst.accepted)
        finding(oneWalk.accepted ? "accepted by the one walk only" : "refused by the one walk only");
    if (oneWalk.written != checkedFirst.written)
        finding("different values stored");
    if (oneWalk.warnings != checkedFirst.warnings)
        finding("different warnings");
    return 0;
}
