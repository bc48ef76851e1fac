// A host in a process of its own: loads the real module with dlopen and runs
// one sequence of calls a host can make, saying what each step did on
// standard output. host_sequences_test.cpp runs it and reads what it says;
// a crash anywhere shows as an abnormal end of this process.
//
// Usage: library_host_sequences SCENARIO MODULE DEMO_FOLDER

#include "library/public/v82559_iz2087.h"
#include "platform/app/program_folder.h"
#include "platform/app/scripted_dialogs.h"
#include "platform/core/format_settings.h"
#include "platform/db/database.h"
#include "platform/soap/invoke_registry.h"
#include "platform/soap/type_registry.h"
#include "tests/support/demo_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QWidget>
#include <cstdio>
#include <dlfcn.h>
#include <functional>
#include <memory>
#include <string>
#include <sys/fsuid.h>
#include <unistd.h>

namespace {

using ReportFn = void(void*, uint8_t);
using MirrorFn = void(VornaMirrorFormRef*);
using DBSyncFn = void(void*, void*, void*);
using LibExitFn = void();

void say(const QString& line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The step's name, then "ok" or the error it raised.
void step(const QString& name, const std::function<void()>& call) {
    try {
        call();
        say(name + QStringLiteral(": ok"));
    } catch (const std::exception& e) {
        say(name + QStringLiteral(": error: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        say(name + QStringLiteral(": error of an unknown kind"));
    }
}

// The module as a host holds it: loaded with dlopen, its exports by name.
class Module {
public:
    explicit Module(QByteArray path) : path_(std::move(path)) {}
    ~Module() { unload(); }

    void load() {
        handle_ = dlopen(path_.constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_)
            throw std::runtime_error(dlerror());
    }
    void unload() {
        if (handle_ && dlclose(handle_) != 0)
            throw std::runtime_error(dlerror());
        handle_ = nullptr;
    }
    template <class F>
    F* fn(const char* name) const {
        void* f = dlsym(handle_, name);
        if (!f)
            throw std::runtime_error(std::string("no export ") + name);
        return reinterpret_cast<F*>(f);
    }

    void dbSync(vorna::TDbHandle handle) const { fn<DBSyncFn>("DBSync")(nullptr, handle, nullptr); }
    void report() const { fn<ReportFn>("Ex_F_RTabelaPrecoMultiplas")(nullptr, 0); }
    void libExit() const { fn<LibExitFn>("LibExit")(); }

private:
    QByteArray path_;
    void* handle_ = nullptr;
};

const char* const kMirrorExports[] = {"ex_impressao_nota_espelho_solmera", "ex_impressao_nota_espelho_darnwick",
                                      "ex_impressaonotaespelhotenio", "ex_impressao_nota_espelho_vessopalta",
                                      "ex_impressao_nota_espelho_quemora"};

// Every export but LibExit, as a host would call them after the library has
// gone wrong or has been released.
void callEveryExport(const Module& m, vorna::TDbHandle handle) {
    step(QStringLiteral("DBSync"), [&] { m.dbSync(handle); });
    step(QStringLiteral("Ex_F_RTabelaPrecoMultiplas"), [&] { m.report(); });
    for (const char* name : kMirrorExports) {
        step(QString::fromLatin1(name), [&] {
            VornaMirrorFormRef form = nullptr;
            m.fn<MirrorFn>(name)(&form);
        });
    }
}

// What the shared SOAP tables hold: the interfaces by name, and whether any
// type is left.
void sayRegistrations(const QString& when) {
    QStringList names;
    for (const vorna::soap::InterfaceInfo* i : vorna::soap::InvokeRegistry::instance().interfaces())
        names << i->name;
    say(QStringLiteral("interfaces %1: %2").arg(when, names.isEmpty() ? QStringLiteral("(none)") : names.join(u' ')));
    const vorna::soap::TypeRegistry& types = vorna::soap::TypeRegistry::instance();
    const bool anyType = !types.classes().empty() || !types.elements().empty() || !types.enums().empty() ||
                         !types.lists().empty();
    say(QStringLiteral("types %1: %2").arg(when, anyType ? QStringLiteral("some") : QStringLiteral("(none)")));
}

// Load, DBSync, open the report, LibExit, unload; three times.
int reload(Module& m, vorna::TDbHandle handle) {
    for (int cycle = 1; cycle <= 3; ++cycle) {
        say(QStringLiteral("cycle %1").arg(cycle));
        step(QStringLiteral("load"), [&] { m.load(); });
        sayRegistrations(QStringLiteral("loaded"));
        step(QStringLiteral("DBSync"), [&] { m.dbSync(handle); });
        step(QStringLiteral("Ex_F_RTabelaPrecoMultiplas"), [&] { m.report(); });
        step(QStringLiteral("LibExit"), [&] { m.libExit(); });
        step(QStringLiteral("unload"), [&] { m.unload(); });
        sayRegistrations(QStringLiteral("unloaded"));
    }
    return 0;
}

// The host's own short date format around the library's life.
int dateFormat(Module& m, vorna::TDbHandle handle) {
    vorna::FormatSettings().ShortDateFormat = QString::fromLatin1("yyyy-mm-dd");
    const QDateTime day(QDate(2026, 12, 16), QTime(0, 0));
    step(QStringLiteral("load"), [&] { m.load(); });
    say(QStringLiteral("date while loaded: ") + vorna::DateTimeToStr(day));
    step(QStringLiteral("DBSync"), [&] { m.dbSync(handle); });
    step(QStringLiteral("LibExit"), [&] { m.libExit(); });
    say(QStringLiteral("date after LibExit: ") + vorna::DateTimeToStr(day));
    step(QStringLiteral("unload"), [&] { m.unload(); });
    say(QStringLiteral("date after unload: ") + vorna::DateTimeToStr(day));
    // A host that unloads without LibExit gets its format back all the same.
    step(QStringLiteral("load"), [&] { m.load(); });
    say(QStringLiteral("date while loaded: ") + vorna::DateTimeToStr(day));
    step(QStringLiteral("unload"), [&] { m.unload(); });
    say(QStringLiteral("date after unload: ") + vorna::DateTimeToStr(day));
    return 0;
}

// Every export after LibExit, then a fresh load.
int afterLibExit(Module& m, vorna::TDbHandle handle) {
    step(QStringLiteral("load"), [&] { m.load(); });
    step(QStringLiteral("DBSync"), [&] { m.dbSync(handle); });
    step(QStringLiteral("LibExit"), [&] { m.libExit(); });
    callEveryExport(m, handle);
    step(QStringLiteral("LibExit"), [&] { m.libExit(); });
    step(QStringLiteral("unload"), [&] { m.unload(); });
    step(QStringLiteral("load"), [&] { m.load(); });
    step(QStringLiteral("DBSync"), [&] { m.dbSync(handle); });
    step(QStringLiteral("Ex_F_RTabelaPrecoMultiplas"), [&] { m.report(); });
    step(QStringLiteral("LibExit"), [&] { m.libExit(); });
    step(QStringLiteral("unload"), [&] { m.unload(); });
    return 0;
}

// A window of the library still open after LibExit reports its errors with
// the default error box.
int errorAfterLibExit(Module& m, vorna::TDbHandle handle) {
    vorna::ScriptedDialogs dialogs;
    dialogs.setOnUnexpected([](const QString&) {});  // recorded all the same
    vorna::ScopedDialogs scope(dialogs);
    step(QStringLiteral("load"), [&] { m.load(); });
    step(QStringLiteral("DBSync"), [&] { m.dbSync(handle); });
    step(QStringLiteral("Ex_F_RTabelaPrecoMultiplas"), [&] { m.report(); });
    step(QStringLiteral("LibExit"), [&] { m.libExit(); });
    QAbstractButton* lookup = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("F_RTabelaPrecoMultiplas"))
            lookup = w->findChild<QAbstractButton*>(QStringLiteral("btnAlmoxarifado"));
    say(QStringLiteral("warehouse lookup button: ") + (lookup ? QStringLiteral("found") : QStringLiteral("missing")));
    if (lookup)
        lookup->click();
    for (const vorna::ScriptedDialogs::Call& c : dialogs.calls())
        say(QStringLiteral("message box (%1): %2")
                .arg(c.kind == vorna::MessageKind::Error ? QStringLiteral("error") : QStringLiteral("other"), c.text));
    step(QStringLiteral("unload"), [&] { m.unload(); });
    return 0;
}

// The library cannot start; every export says so; once the cause is gone a
// new load starts it. `cause` makes the library fail to start and returns
// what takes the cause away.
int startFailure(Module& m, vorna::TDbHandle handle, const std::function<std::function<void()>()>& cause) {
    std::function<void()> remedy = cause();
    step(QStringLiteral("load"), [&] { m.load(); });
    callEveryExport(m, handle);
    step(QStringLiteral("LibExit"), [&] { m.libExit(); });
    step(QStringLiteral("unload"), [&] { m.unload(); });
    sayRegistrations(QStringLiteral("unloaded"));
    remedy();
    step(QStringLiteral("load"), [&] { m.load(); });
    step(QStringLiteral("DBSync"), [&] { m.dbSync(handle); });
    step(QStringLiteral("LibExit"), [&] { m.libExit(); });
    step(QStringLiteral("unload"), [&] { m.unload(); });
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: library_host_sequences SCENARIO MODULE DEMO_FOLDER\n", stderr);
        return 2;
    }
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const QString scenario = QString::fromLocal8Bit(argv[1]);
    Module module{QByteArray(argv[2])};
    vorna::test::DemoConnection connection(QString::fromLocal8Bit(argv[3]));
    const vorna::TDbHandle handle = connection.handle();

    if (scenario == QLatin1String("reload"))
        return reload(module, handle);
    if (scenario == QLatin1String("date-format"))
        return dateFormat(module, handle);
    if (scenario == QLatin1String("after-libexit"))
        return afterLibExit(module, handle);
    if (scenario == QLatin1String("error-after-libexit"))
        return errorAfterLibExit(module, handle);
    if (scenario == QLatin1String("host-has-data-base")) {
        std::unique_ptr<vorna::TDatabase> hostDatabase;
        return startFailure(module, handle, [&] {
            hostDatabase = std::make_unique<vorna::TDatabase>();
            hostDatabase->setDatabaseName(QStringLiteral("Data_Base"));
            return [&] { hostDatabase.reset(); };
        });
    }
    if (scenario == QLatin1String("unreadable-translations")) {
        // The file beside this program is not readable; a superuser reads
        // anything, so the load runs with an ordinary user's file access.
        return startFailure(module, handle, [&] {
            const bool superuser = geteuid() == 0;
            if (superuser)
                setfsuid(65534);
            return [superuser] {
                if (superuser)
                    setfsuid(0);
                QFile::remove(vorna::ProgramFolder() + QStringLiteral("/traducaodevexpress.ini"));
            };
        });
    }
    std::fprintf(stderr, "unknown scenario %s\n", argv[1]);
    return 2;
}
