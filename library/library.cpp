#include "library/library.h"

#include "data/data_module_library.h"
#include "errors/erro.h"
#include "lookup/pesquisa_global.h"
#include "lookup/pesquisa_global2.h"
#include "lookup/pesquisa_global5.h"
#include "lookup/pesquisa_global5_report.h"
#include "reports/price_tables/rtabela_preco_multiplas.h"
#include "platform/app/application.h"
#include "platform/core/exception.h"
#include "platform/core/format_settings.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/lang/si_lang_dispatcher.h"
#include "services/registration.h"

#include <memory>
#include <optional>

namespace vorna::library {

namespace {

// The library's own application object, from load to unload.
std::unique_ptr<TApplication>& application() {
    static std::unique_ptr<TApplication> app;
    return app;
}

std::function<QDateTime()>& localClock() {
    static std::function<QDateTime()> clock;
    return clock;
}

// What the library changes in the host's process while it is started, and
// whether LibExit has released it.
struct ProcessState {
    bool contractsRegistered = false;
    // The host's format settings as they were when the library set its own;
    // given back at LibExit or unload, whichever comes first.
    std::optional<TFormatSettings> hostFormats;
    bool released = false;
};

ProcessState& state() {
    static ProcessState s;
    return s;
}

QString& startError() {
    static QString text;
    return text;
}

void giveFormatsBack() {
    if (std::optional<TFormatSettings>& saved = state().hostFormats) {
        FormatSettings() = *saved;
        saved.reset();
    }
}

void withdrawContracts() {
    if (state().contractsRegistered) {
        state().contractsRegistered = false;
        services::UnregisterAll();
    }
}

Exception releasedError() {
    return Exception(QStringLiteral("The library was released by LibExit; unload it and load it again to use it"));
}

// Empties a shared object's global, then frees the object.
template <class T>
void freeShared(T*& global) {
    if (T* object = global) {
        global = nullptr;
        delete object;
    }
}

} // namespace

void Load() {
    if (application())
        return;
    try {
        // The SOAP runtime is the platform's and outlives this module: what
        // is registered here is withdrawn by Unload, a registration that
        // failed part-way included.
        state().contractsRegistered = true;
        services::RegisterAll();
        application() = std::make_unique<TApplication>();
        TApplication& app = *application();
        // The shared lookups first, then the error window, as the host's own
        // modules have always found them.
        app.CreateForm(F_PesquisaGlobal);
        app.CreateForm(F_PesquisaGlobal2);
        app.CreateForm(F_PesquisaGlobal5);
        app.CreateForm(F_PesquisaGlobal5Report);
        app.CreateForm(F_Erro);
        // The data module comes last: its creation loads the control texts the
        // windows above may use.
        app.CreateForm(DataModule_Library);
        // The settings are the whole process's: the host's come back when the
        // library stops. The text is a copy of its own, never a literal of
        // this module, which may be unloaded while the host still holds it.
        state().hostFormats = FormatSettings();
        FormatSettings().ShortDateFormat = QString::fromLatin1("dd/mm/yyyy");
        state().released = false;
    } catch (...) {
        // A library that could not start leaves nothing behind.
        Unload();
        throw;
    }
}

void Unload() {
    application().reset();
    DataModule_Library = nullptr;
    F_Erro = nullptr;
    giveFormatsBack();
    withdrawContracts();
    state().released = false;
}

bool Loaded() { return application() != nullptr; }

void LoadAtModuleLoad() noexcept {
    try {
        startError().clear();
        Load();
    } catch (const std::exception& e) {
        startError() = QString::fromUtf8(e.what());
    } catch (...) {
        startError() = QStringLiteral("unknown error");
    }
}

void RequireStarted() {
    if (!Loaded())
        throw Exception(QStringLiteral("The library could not start: %1").arg(startError()));
}

void RequireLoaded() {
    RequireStarted();
    if (state().released)
        throw releasedError();
}

void LibExit() {
    // The report lookup stays with the application object until unloading.
    freeShared(F_PesquisaGlobal);
    freeShared(F_PesquisaGlobal2);
    freeShared(F_PesquisaGlobal5);
    freeShared(F_Erro);
    freeShared(DataModule_Library);
    if (!Loaded())
        return;
    state().released = true;
    // The translator window held the exception hook: errors of windows still
    // open go to the default error box from now on.
    application()->OnException = nullptr;
    giveFormatsBack();
}

void DBSync(TDbHandle handle) {
    if (!DataModule_Library)
        throw releasedError();
    TApplication& app = Application();
    app.CreateHandle();
    app.OnException = [](QObject* sender, const std::exception& e) {
        if (F_Erro)
            F_Erro->Translate(sender, e);
    };
    TDatabase& db = *DataModule_Library->Database1;
    db.CloseDataSets();
    db.Close();
    db.setHandle(handle);

    TQuery q;
    q.setDatabaseName(QStringLiteral("Data_Base"));
    q.SQL().Add(QStringLiteral("select * from vorna.vorna_session where name like '*BDE*%' order by n_value"));
    q.Open();
    QStringList lines;
    for (; !q.Eof(); q.Next()) {
        QString name = q.FieldByName(QStringLiteral("name")).AsString();
        name.remove(QStringLiteral("*BDE*"), Qt::CaseSensitive);
        lines << name + QLatin1Char('=') + q.FieldByName(QStringLiteral("c_value")).AsString();
    }
    q.Close();
    q.SQL().Clear();
    q.SQL().Add(QStringLiteral("delete vorna.vorna_session where name like '*BDE*%'"));
    q.ExecSQL();

    QString text;
    for (const QString& l : lines)
        text += l + QLatin1String("\r\n");
    // The component refuses new parameters while connected.
    db.setHandle(nullptr);
    db.setParamsText(text);
    db.setHandle(handle);

    bool ok = false;
    int language = db.Params().Values(QStringLiteral("LANGUAGE")).trimmed().toInt(&ok);
    if (!ok)
        language = 1;
    DataModule_Library->siLangDispatcher_Main->setActiveLanguage(language);
}

void SetLocalClock(std::function<QDateTime()> clock) { localClock() = std::move(clock); }

void ExFRTabelaPrecoMultiplas(bool modal) {
    TApplication& app = Application();
    app.CreateForm(F_RTabelaPrecoMultiplas);
    if (localClock())
        F_RTabelaPrecoMultiplas->LocalClock = localClock();
    F_RTabelaPrecoMultiplas->Exibir(modal);
}

} // namespace vorna::library
