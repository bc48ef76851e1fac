// libFuzzer entry point for the Oracle dialect adapter and the secret
// masker: any text, read as UTF-8, is adapted and masked, and what
// AdapterFault judges must hold for every statement holds (only the
// database error escapes the adapter; every marker is one of the statement's
// parameters; complete literals are kept as written; an accepted role change
// never shows its password). Anything else (a crash, a leak, a broken
// property) is a finding.
//
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DVORNA_FUZZ=ON
//   ninja -C build-fuzz oracle_adapter_fuzz
//   build-fuzz/bin/oracle_adapter_fuzz -max_len=2048 -dict=tests/db/oracle_adapter_fuzz.dict \
//     NEW_DIR tests/db/oracle_adapter_corpus

#include "adapter_fuzz_case.h"

#include <QByteArray>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString statement =
        QString::fromUtf8(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QString fault = vorna::test::AdapterFault(statement);
    if (!fault.isEmpty()) {
        std::fprintf(stderr, "%s\n", fault.toUtf8().constData());
        std::abort();
    }
    return 0;
}
