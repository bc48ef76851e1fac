// Runs the library's whole life N times in one process — in-process and as
// the loaded module — so that a leak checker can tell whether anything of
// ours survives a cycle.

#include "data/data_services.h"
#include "host/database/demo_database.h"
#include "library/library.h"
#include "platform/db/session.h"

#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>

namespace {

// This process's CPU time, user and system, in seconds.
double cpuSeconds() {
    timespec t{};
    // CLOCK_PROCESS_CPUTIME_ID counts every thread of the process, so the CPU figure includes
    // worker threads; 3 s and 500000000 ns give 3.5.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    const char* usage = "usage: library_attach_loop [CYCLES]\n"
                        "  Loads, attaches, looks up and releases the library CYCLES times (default 10) in this\n"
                        "  process, then loads and unloads the built module as many times, for leak checkers:\n"
                        "    valgrind --leak-check=full library_attach_loop 20\n"
                        "  Prints the wall and CPU time of the cycles.\n";
    int cycles = 10;
    // Two or more arguments are an error (usage on stderr, exit 2), while a lone --help or -h
    // prints usage to stdout and exits 0.
    if (argc > 2 || (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))) {
        const bool help = argc == 2;
        std::fputs(usage, help ? stdout : stderr);
        return help ? 0 : 2;
    }
    if (argc == 2) {
        char* end = nullptr;
        const long n = std::strtol(argv[1], &end, 10);
        // Rejects an empty argument, trailing text such as "12x", negatives and anything above
        // 1000000, so the cast to int cannot overflow; "0" is accepted and runs no cycles.
        if (*argv[1] == '\0' || *end != '\0' || n < 0 || n > 1000000) {
            std::fputs(usage, stderr);
            return 2;
        }
        cycles = static_cast<int>(n);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString password = QStringLiteral("LOOPROLE0123456789ABCDEFGHIJK");
    // The same password goes into the environment and into the database created below.
    qputenv("VORNA_ROLE_PASSWORD", password.toUtf8());
    // The folder, and the database in it, is removed when dir goes out of scope at the end of
    // main.
    QTemporaryDir dir;
    vorna::demo::createDemoDatabase(dir.path(), password, false);
    vorna::TSession& session = vorna::TSession::Default();
    // The returned id is kept so the hook can be removed after the connection closes.
    const int hook = vorna::demo::installServerRoutinesHook(session);
    // One connection serves every cycle of both loops, and it is opened before the clocks start,
    // so its cost is not timed.
    vorna::TDbHandle handle = session.openConnection(
        QStringLiteral("SQLITE"), vorna::TStrings{QStringLiteral("SERVER NAME=") + dir.path(), QStringLiteral("USER NAME=DEMO")});

    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = cpuSeconds();
    for (int i = 0; i < cycles; ++i) {
        vorna::library::Load();
        vorna::library::DBSync(handle);
        (void)vorna::NomeEmpresa(1);
        (void)vorna::BuscaCampo("vorna_fis.empresa", "razao_social", "codigo_empresa", 2.0, "codigo_empresa > 0");
        (void)vorna::EmpresaAtual();
        (void)vorna::LogotipoEmpresa();
        (void)vorna::DataHoraServidor();
        // LibExit runs twice in a row in each cycle, so a leak checker also sees what a repeated
        // exit leaves behind.
        vorna::library::LibExit();
        vorna::library::LibExit();
        vorna::library::Unload();
    }

    using DBSyncFn = void(void*, void*, void*);
    using LibExitFn = void();
    using ReportFn = void(void*, unsigned char);
    for (int i = 0; i < cycles; ++i) {
        // RTLD_LOCAL keeps the module's symbols out of the global namespace, and each dlclose
        // below lets it unload before the next dlopen.
        void* module = dlopen(VORNA_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            std::fprintf(stderr, "%s\n", dlerror());
            return 1;
        }
        // The dlsym results are called without checks, so the module must export all three names
        // with these signatures.
        reinterpret_cast<DBSyncFn*>(dlsym(module, "DBSync"))(nullptr, handle, nullptr);
        reinterpret_cast<ReportFn*>(dlsym(module, "Ex_F_RTabelaPrecoMultiplas"))(nullptr, 0);
        reinterpret_cast<LibExitFn*>(dlsym(module, "LibExit"))();
        dlclose(module);
    }
    session.closeConnection(handle);
    session.removeConnectionHook(hook);
    // The wall and CPU figures cover both loops together.
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    std::printf("%d cycles in process and %d loads of the module: %.3f s wall, %.3f s CPU\n", cycles, cycles, wall,
                cpuSeconds() - cpuStart);
    return 0;
}
