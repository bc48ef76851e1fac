// A module for the host's tests whose DBSync fails, as the library's does
// when it could not start. Each call is appended, one name a line, to the
// file named by VORNA_TEST_MODULE_CALLS.

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

void record(const char* call) {
    const char* path = std::getenv("VORNA_TEST_MODULE_CALLS");
    if (!path)
        return;
    if (std::FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s\n", call);
        std::fclose(f);
    }
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) void DBSync(void*, void*, void*) {
    record("DBSync");
    throw std::runtime_error("the handoff was refused");
}

__attribute__((visibility("default"))) void LibExit(void) { record("LibExit"); }

} // extern "C"
