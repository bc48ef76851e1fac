// Every input of a fuzz target's corpus through the target's own entry point,
// as an ordinary test: what the fuzzer kept is tried again on each run of
// every build. A finding ends the program as it ends the fuzzer (the target
// aborts, or a sanitizer reports), so each input's name is printed first and
// is then the last line of the output.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// Optional in a target: what it sets up once, before the first input.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

TEST(FuzzCorpus, EveryInputPassesTheTarget) {
    if (LLVMFuzzerInitialize) {
        static char program[] = "fuzz_corpus";
        static char* arguments[] = {program, nullptr};
        int argc = 1;
        char** argv = arguments;
        ASSERT_EQ(LLVMFuzzerInitialize(&argc, &argv), 0);
    }
    const QDir corpus(QStringLiteral(VORNA_FUZZ_CORPUS));
    const QStringList inputs = corpus.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    ASSERT_FALSE(inputs.isEmpty()) << "no inputs in " VORNA_FUZZ_CORPUS;
    for (const QString& input : inputs) {
        SCOPED_TRACE(input.toStdString());
        QFile file(corpus.filePath(input));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.errorString().toStdString();
        const QByteArray bytes = file.readAll();
        std::printf("input %s (%lld bytes)\n", qPrintable(input), static_cast<long long>(bytes.size()));
        std::fflush(stdout);
        // A buffer exactly as long as the input, as the fuzzer hands it
        // over: a read past its end is a finding, not a read of the
        // terminating zero a QByteArray keeps.
        const std::size_t size = std::size_t(bytes.size());
        const std::unique_ptr<std::uint8_t[]> data(new std::uint8_t[size]);
        if (size > 0)
            std::memcpy(data.get(), bytes.constData(), size);
        EXPECT_EQ(LLVMFuzzerTestOneInput(data.get(), size), 0);
    }
}

} // namespace
