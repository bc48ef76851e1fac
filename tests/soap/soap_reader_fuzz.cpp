// libFuzzer entry point: any byte string given to the reader either becomes
// an object (which must then write without trouble) or fails with ESoapError.
// Anything else (a crash, a leak, another exception) is a finding.
//
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DVORNA_FUZZ=ON
//   ninja -C build-fuzz soap_reader_fuzz
//   build-fuzz/bin/soap_reader_fuzz -max_len=4096 NEW_DIR tests/soap/soap_reader_corpus

#include "test_model.h"

#include "platform/soap/soap_error.h"
#include "platform/soap/xml_reader.h"
#include "platform/soap/xml_writer.h"

#include <cstdint>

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
    return 0;
}
