/*
 * Checks the library's load, LibExit and unload cycle in this process on a demo database, the
 * clock check made before the modal price-table report, and the module's exported symbols.
 * LibraryTest loads the library when each test starts; when it ends, it calls LibExit, Unload and
 * resets the local clock. ClockTest also hands the host's connection over with DBSync and scripts
 * the report window and message boxes, failing on any it did not expect. The last test builds its
 * own QCoreApplication and calls LoadAtModuleLoad directly, outside any fixture.
 */
#include "data/data_module_library.h"
#include "data/data_services.h"
#include "errors/erro.h"
#include "lookup/pesquisa_global.h"
#include "lookup/pesquisa_global2.h"
#include "lookup/pesquisa_global5.h"
#include "lookup/pesquisa_global5_report.h"
#include "platform/app/modal_script.h"
#include "reports/price_tables/rtabela_preco_multiplas.h"
#include "library_fixture.h"
#include "platform/app/application.h"
#include "platform/app/scripted_dialogs.h"
#include "platform/core/format_settings.h"
#include "platform/db/database_error.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

using namespace vorna;
using vorna::test::LibraryTest;

using LifecycleTest = LibraryTest;

TEST_F(LifecycleTest, LoadBuildsTheDataModuleAndLibExitTwiceIsHarmless) {
    ASSERT_NE(DataModule_Library, nullptr);
    EXPECT_EQ(database1().DatabaseName(), QStringLiteral("Data_Base"));
    EXPECT_EQ(database1().DriverName(), QStringLiteral("ORACLE"));
    EXPECT_FALSE(database1().LoginPrompt());
    EXPECT_FALSE(database1().Connected());
    EXPECT_EQ(FormatSettings().ShortDateFormat, QStringLiteral("dd/mm/yyyy"));
    // The shared windows, owned by the application object in the order the
    // host's modules expect them, the data module last.
    QList<QObject*> owned;
    // The components are collected in index order, so the comparison checks the order of ownership
    // as well as membership.
    for (int i = 0; i < Application().ComponentCount(); ++i)
        owned << Application().Components(i);
    const QList<QObject*> expected = {F_PesquisaGlobal, F_PesquisaGlobal2, F_PesquisaGlobal5,
                                      F_PesquisaGlobal5Report, F_Erro, DataModule_Library};
    EXPECT_EQ(owned, expected);
    // Checked separately because a null global would still appear in both lists and pass the
    // comparison.
    EXPECT_FALSE(expected.contains(nullptr));

    library::LibExit();
    EXPECT_EQ(DataModule_Library, nullptr);
    EXPECT_EQ(F_PesquisaGlobal, nullptr);
    EXPECT_EQ(F_PesquisaGlobal2, nullptr);
    EXPECT_EQ(F_PesquisaGlobal5, nullptr);
    EXPECT_EQ(F_Erro, nullptr);
    // The report lookup stays with the application object until unloading.
    EXPECT_NE(F_PesquisaGlobal5Report, nullptr);
    // Only the report lookup is left with the application object after LibExit.
    EXPECT_EQ(Application().ComponentCount(), 1);
    // A second LibExit must change nothing; the library stays loaded until Unload.
    library::LibExit();
    EXPECT_EQ(DataModule_Library, nullptr);
    EXPECT_TRUE(library::Loaded());
}

namespace {

class ClockTest : public LibraryTest {
protected:
    ClockTest() {
        // The window's filters: its own, and no old file of the shared
        // temporary folder.
        qputenv("XDG_CACHE_HOME", temp.filePath(QStringLiteral("cache")).toUtf8());
        qputenv("TMPDIR", temp.path().toUtf8());
        // Hands the host's connection to the library; without it the report fails with a database
        // error, as ReportBeforeDBSyncFailsWithTheDatabaseError shows.
        library::DBSync(handle());
        // Any message box or modal window a test did not expect adds a failure instead of waiting
        // for input.
        dialogs.setOnUnexpected([](const QString& d) { ADD_FAILURE() << d.toStdString(); });
        modal.setOnUnexpected([](QWidget* w) { ADD_FAILURE() << "unexpected " << w->objectName().toStdString(); });
    }
    ~ClockTest() override {
        qunsetenv("XDG_CACHE_HOME");
        qunsetenv("TMPDIR");
    }
    // Runs the export with the local clock `offsetMs` away from the server's.
    void runWithOffset(qint64 offsetMs) {
        // The local clock is the server's own time shifted by offsetMs, so the difference is
        // exactly the offset whatever the real time is. For example, 3 * kHour puts the local
        // clock 3 hours ahead.
        library::SetLocalClock([offsetMs] { return DataHoraServidor().addMSecs(offsetMs); });
        // true runs the report as a modal window, which makes the clock check;
        // ModelessMakesNoClockCheck passes false.
        library::ExFRTabelaPrecoMultiplas(true);
    }
    QTemporaryDir temp;
    ScriptedDialogs dialogs;
    ScopedDialogs scope{dialogs};
    ModalScript modal;
};

// 60 * 60 * 1000 = 3,600,000 ms, which fits in an int before conversion.
constexpr qint64 kHour = 60 * 60 * 1000;

} // namespace

TEST_F(ClockTest, ThreeHoursEitherWayStillAgree) {
    // One expectation per run, each closing the report window so that its run returns.
    for (int i = 0; i < 2; ++i)
        modal.expect([](QWidget* w) { w->close(); });
    runWithOffset(3 * kHour);
    runWithOffset(-3 * kHour);
    EXPECT_EQ(modal.shown(), 2);  // the report window, both times
    EXPECT_TRUE(dialogs.calls().isEmpty());
}

TEST_F(ClockTest, ThreeHoursAndOneSecondShowTheWarning) {
    // One second past three hours, ahead and then behind. Each run expects one warning, answered
    // with Ok.
    for (qint64 offset : {3 * kHour + 1000, -(3 * kHour + 1000)}) {
        dialogs.expectMessage(Button::Ok);
        runWithOffset(offset);
    }
    ASSERT_EQ(dialogs.calls().size(), 2);
    for (const auto& call : dialogs.calls()) {
        EXPECT_EQ(call.text, QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
        EXPECT_EQ(call.kind, MessageKind::Warning);
        EXPECT_EQ(call.buttons, Buttons(Button::Ok));
    }
}

TEST_F(ClockTest, ModelessMakesNoClockCheck) {
    // A local clock in 2000 is far from any server time; with no modal window, no warning and no
    // SYSDATE query may follow.
    library::SetLocalClock([] { return QDateTime(QDate(2000, 1, 1), QTime(0, 0)); });
    test::TraceRecorder trace;
    library::ExFRTabelaPrecoMultiplas(false);
    for (const QString& s : trace.statements())
        EXPECT_FALSE(s.contains(QStringLiteral("SYSDATE"))) << s.toStdString();
    EXPECT_TRUE(dialogs.calls().isEmpty());
    EXPECT_EQ(modal.shown(), 0);
    ASSERT_NE(F_RTabelaPrecoMultiplas, nullptr);
    EXPECT_TRUE(F_RTabelaPrecoMultiplas->isVisible());
    // The modeless window is closed here so it does not outlive the test.
    F_RTabelaPrecoMultiplas->close();
}

TEST(ClocksAgree, BoundsAreIncluded) {
    // The 123 ms in the server time show that milliseconds count: three hours exactly agree, while
    // one millisecond more ahead, or one second more behind, does not.
    const QDateTime server(QDate(2026, 12, 16), QTime(10, 0, 0, 123));
    EXPECT_TRUE(ClocksAgree(server, server.addSecs(3 * 3600)));
    EXPECT_TRUE(ClocksAgree(server, server.addSecs(-3 * 3600)));
    EXPECT_FALSE(ClocksAgree(server, server.addMSecs(3 * kHour + 1)));
    EXPECT_FALSE(ClocksAgree(server, server.addSecs(-3 * 3600 - 1)));
}

TEST_F(LifecycleTest, ReportBeforeDBSyncFailsWithTheDatabaseError) {
    // The built-in parameter list names no server, so the data module's own
    // connection attempt fails and the error reaches the caller.
    try {
        // This fixture makes no DBSync, so the data module tries its own connection.
        library::ExFRTabelaPrecoMultiplas(true);
        FAIL() << "expected a database error";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("SERVER NAME"))) << e.message().toStdString();
    }
    EXPECT_FALSE(database1().Connected());
}

TEST(Module, ExportsExactlyTheHostInterface) {
    QProcess nm;
    // nm -D --defined-only lists the module's defined dynamic symbols; the last space-separated
    // field of each line is the symbol name.
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), QStringLiteral(VORNA_MODULE_PATH)});
    ASSERT_TRUE(nm.waitForFinished(30000));
    QStringList names;
    for (const QString& line : QString::fromUtf8(nm.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        names << line.section(QLatin1Char(' '), -1);
    // Sorted so nm's order does not matter; the expected list has exactly eight names, so any
    // further exported symbol fails the test.
    names.sort();
    EXPECT_EQ(names, (QStringList{"DBSync", "Ex_F_RTabelaPrecoMultiplas", "LibExit",
                                  "ex_impressao_nota_espelho_darnwick", "ex_impressao_nota_espelho_quemora",
                                  "ex_impressao_nota_espelho_solmera", "ex_impressao_nota_espelho_vessopalta",
                                  "ex_impressaonotaespelhotenio"}));
}

TEST(ModuleLoad, FailureIsKeptForTheFirstCallInsteadOfEndingTheHost) {
    // A host whose Qt application cannot show windows: the application
    // object refuses it, and the host's load call must survive that.
    int argc = 1;
    // argc and argv must outlive the QCoreApplication built from them, so they live in this scope.
    char name[] = "host";
    char* argv[] = {name, nullptr};
    {
        // A QCoreApplication cannot show windows, which makes the library's start fail.
        QCoreApplication host(argc, argv);
        library::LoadAtModuleLoad();
        ASSERT_FALSE(library::Loaded());
        try {
            library::RequireLoaded();
            FAIL() << "expected the start failure";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("The library could not start: "))) << e.message().toStdString();
            // The prefix is 29 characters, so more than 30 means at least two characters of reason
            // follow it.
            EXPECT_GT(e.message().size(), 30);
        }
    }
    // Once that application object is gone, a new load succeeds, so the earlier failure was kept
    // for the call and not made permanent.
    library::LoadAtModuleLoad();
    EXPECT_TRUE(library::Loaded());
    EXPECT_NO_THROW(library::RequireLoaded());
    // No fixture runs here, so the test releases and unloads the library itself.
    library::LibExit();
    library::Unload();
}
