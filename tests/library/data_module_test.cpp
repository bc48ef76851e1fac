#include "data/data_services.h"
#include "library_fixture.h"
#include "platform/db/database_error.h"
#include "platform/lang/cx_localizer.h"

#include <QFile>
#include <QTemporaryDir>

using namespace vorna;
using vorna::test::LibraryTest;

namespace {

class AfterConnectTest : public LibraryTest {
protected:
    // The data module connects by itself with these parameters.
    void useOwnConnection(const QStringList& extra) {
        TStrings p{QStringLiteral("SERVER NAME=") + demo.folder(), QStringLiteral("USER NAME=DEMO")};
        for (const QString& l : extra)
            p.Add(l);
        database1().setParams(p);
    }
};

} // namespace

TEST_F(AfterConnectTest, SetsRoleNlsAndCompanyOneWhenNoneIsGiven) {
    useOwnConnection({});
    test::TraceRecorder trace;
    EXPECT_EQ(EmpresaAtual().toInt(), 1);
    EXPECT_TRUE(database1().ownsHandle());
    const QStringList sent = trace.statements();
    ASSERT_GE(sent.size(), 4);
    EXPECT_EQ(sent.mid(0, 3), (QStringList{"SET ROLE VORNA_USER IDENTIFIED BY ********",
                                           "BEGIN VORNA.SET_NLS_PARAMETERS; END;",
                                           "BEGIN VORNA.PKG_VORNA.SET_EMPRESA(:empresa); END;"}));
    ASSERT_EQ(trace.events[2].params.size(), 1);
    EXPECT_EQ(trace.events[2].params[0].type, TFieldType::ftFloat);
    EXPECT_EQ(trace.events[2].params[0].value.toDouble(), 1.0);
    // The password is in no trace.
    for (const auto& e : trace.events)
        EXPECT_FALSE(e.sql.contains(test::DemoDatabase::rolePassword()));
}

TEST_F(AfterConnectTest, TakesTheDefaultCompanyFromTheParameters) {
    useOwnConnection({QStringLiteral("DEFAULT COMPANY=2")});
    EXPECT_EQ(EmpresaAtual().toInt(), 2);
    DataModule_Library->SetEmpresa(3);
    EXPECT_EQ(EmpresaAtual().toInt(), 3);
}

TEST_F(AfterConnectTest, WrongRolePasswordFailsTheOpenAndKeepsTheConnection) {
    useOwnConnection({});
    qputenv("VORNA_ROLE_PASSWORD", "WRONG");
    try {
        EmpresaAtual();
        FAIL() << "expected the role to be refused";
    } catch (const EDatabaseError& e) {
        EXPECT_FALSE(e.message().contains(QStringLiteral("WRONG")));
    }
    EXPECT_TRUE(database1().Connected());
}

TEST_F(AfterConnectTest, AdoptingTheHostHandleRunsNoAfterConnect) {
    test::TraceRecorder trace;
    library::DBSync(handle());
    for (const QString& s : trace.statements())
        EXPECT_FALSE(s.startsWith(QStringLiteral("SET ROLE"))) << s.toStdString();
}

namespace {

QString writeTranslations(const QTemporaryDir& dir, const QString& text) {
    QFile f(dir.filePath(QStringLiteral("traducaodevexpress.ini")));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
    return dir.path();
}

} // namespace

TEST_F(LibraryTest, ControlTranslationsTakeTheSecondLanguage) {
    QTemporaryDir dir;
    writeTranslations(dir, QStringLiteral("[Languages]\npt=Português\nes=Español\n"
                                          "[pt]\ncxSGridNone=Nenhum\n[es]\ncxSGridNone=Ninguno\n"));
    ASSERT_TRUE(DataModule_Library->LoadTranslations(dir.path()));
    EXPECT_TRUE(DataModule_Library->cxLocalizer->Active());
    EXPECT_EQ(ControlText(QStringLiteral("cxSGridNone"), QStringLiteral("None")), QStringLiteral("Ninguno"));
}

TEST_F(LibraryTest, ControlTranslationsWithOneLanguageTakeIt) {
    QTemporaryDir dir;
    writeTranslations(dir, QStringLiteral("[Languages]\npt=Português\n[pt]\ncxSGridNone=Nenhum\n"));
    ASSERT_TRUE(DataModule_Library->LoadTranslations(dir.path()));
    EXPECT_EQ(ControlText(QStringLiteral("cxSGridNone"), QStringLiteral("None")), QStringLiteral("Nenhum"));
}

TEST_F(LibraryTest, NoTranslationFileIsNoError) {
    QTemporaryDir dir;
    EXPECT_FALSE(DataModule_Library->LoadTranslations(dir.path()));
    EXPECT_FALSE(DataModule_Library->cxLocalizer->Active());
    EXPECT_EQ(ControlText(QStringLiteral("cxSGridNone"), QStringLiteral("None")), QStringLiteral("None"));
}
