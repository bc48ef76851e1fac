// Runs the library's whole life N times in one process — in-process and as
// the loaded module — so that a leak checker can tell whether anything of
// ours survives a cycle.

#include "data/data_services.h"
#include "host/database/demo_database.h"
#include "library/library.h"
#include "platform/db/session.h"

#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

int main(int argc, char** argv) {
    const int cycles = argc > 1 ? std::atoi(argv[1]) : 10;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString password = QStringLiteral("LOOPROLE0123456789ABCDEFGHIJK");
    qputenv("VORNA_ROLE_PASSWORD", password.toUtf8());
    QTemporaryDir dir;
    vorna::demo::createDemoDatabase(dir.path(), password, false);
    vorna::TSession& session = vorna::TSession::Default();
    const int hook = vorna::demo::installServerRoutinesHook(session);
    vorna::TDbHandle handle = session.openConnection(
        QStringLiteral("SQLITE"), vorna::TStrings{QStringLiteral("SERVER NAME=") + dir.path(), QStringLiteral("USER NAME=DEMO")});

    for (int i = 0; i < cycles; ++i) {
        vorna::library::Load();
        vorna::library::DBSync(handle);
        (void)vorna::NomeEmpresa(1);
        (void)vorna::BuscaCampo("vorna_fis.empresa", "razao_social", "codigo_empresa", 2.0, "codigo_empresa > 0");
        (void)vorna::EmpresaAtual();
        (void)vorna::LogotipoEmpresa();
        (void)vorna::DataHoraServidor();
        vorna::library::LibExit();
        vorna::library::LibExit();
        vorna::library::Unload();
    }

    using DBSyncFn = void(void*, void*, void*);
    using LibExitFn = void();
    using ReportFn = void(void*, unsigned char);
    for (int i = 0; i < cycles; ++i) {
        void* module = dlopen(VORNA_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            std::fprintf(stderr, "%s\n", dlerror());
            return 1;
        }
        reinterpret_cast<DBSyncFn*>(dlsym(module, "DBSync"))(nullptr, handle, nullptr);
        reinterpret_cast<ReportFn*>(dlsym(module, "Ex_F_RTabelaPrecoMultiplas"))(nullptr, 0);
        reinterpret_cast<LibExitFn*>(dlsym(module, "LibExit"))();
        dlclose(module);
    }
    session.closeConnection(handle);
    session.removeConnectionHook(hook);
    std::printf("%d cycles in process and %d loads of the module\n", cycles, cycles);
    return 0;
}
