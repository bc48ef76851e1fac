/*
 * Checks that TsiLangDispatcher installs Qt's own qtbase catalogue for its active language, so
 * Qt's standard dialogs follow it, and takes the catalogue out again. The fixture first proves
 * both catalogues can be loaded from Qt's translations folder and that no translator is left over
 * from an earlier test. The tests then switch languages and read Qt's texts, either through
 * QCoreApplication::translate or from a live dialog's label. A translator the host installed
 * itself must survive every switch and the dispatcher's destruction.
 */
#include "platform/app/application.h"
#include "platform/lang/si_lang_dispatcher.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QTranslator>
#include <gtest/gtest.h>
#include <memory>

namespace vorna {
namespace {

// Texts of Qt's own dialogs as the application shows them now.
QString saveAs() { return QCoreApplication::translate("QFileDialog", "Save As"); }
QString print() { return QCoreApplication::translate("QPrintDialog", "Print"); }

class QtTranslation : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The Debian package qt6-translations-l10n brings these.
        for (const QString& name : {QStringLiteral("qtbase_pt_BR"), QStringLiteral("qtbase_es")})
            ASSERT_TRUE(QTranslator().load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
                << name.toStdString() << " missing from " << QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString();
        // The comparison is with Qt's untranslated source text, so any translator still installed
        // stops the test before it starts.
        ASSERT_EQ(saveAs(), QStringLiteral("Save As")) << "a translation left over from another test";
    }

    TApplication app;
};

TEST_F(QtTranslation, QtDialogsFollowTheActiveLanguage)
{
    struct Step {
        int language;
        const char* translation;
        const char* saveAs;
        const char* print;
    };
    // Language 3 installs nothing, so Qt's English source shows. Setting 2 twice in a row must
    // leave exactly the Spanish catalogue in place. Language 9 is out of range and falls back to
    // language 1.
    const Step steps[] = {
        {1, "qtbase_pt_BR", "Salvar como", "Imprimir"},  // the first activation, though language 1 was active
        {2, "qtbase_es", "Guardar como", "Imprimir"},
        {3, "", "Save As", "Print"},
        {2, "qtbase_es", "Guardar como", "Imprimir"},
        {2, "qtbase_es", "Guardar como", "Imprimir"},
        {9, "qtbase_pt_BR", "Salvar como", "Imprimir"},  // out of range: Portuguese
    };
    auto dispatcher = std::make_unique<TsiLangDispatcher>();
    // Language 1 already counts as active, yet no catalogue is installed before the first
    // setActiveLanguage call.
    EXPECT_EQ(dispatcher->InstalledQtTranslation(), QString());
    EXPECT_EQ(saveAs(), QStringLiteral("Save As"));  // nothing activated yet: Qt's texts untouched
    for (const Step& s : steps) {
        SCOPED_TRACE(s.language);
        dispatcher->setActiveLanguage(s.language);
        EXPECT_EQ(dispatcher->InstalledQtTranslation(), QString::fromUtf8(s.translation));
        EXPECT_EQ(saveAs(), QString::fromUtf8(s.saveAs));
        EXPECT_EQ(print(), QString::fromUtf8(s.print));
    }
    // Destroying the dispatcher must remove its translator, so Qt's English comes back.
    dispatcher.reset();
    EXPECT_EQ(saveAs(), QStringLiteral("Save As"));
}

TEST_F(QtTranslation, AnOpenFileDialogChangesLanguageWithTheDispatcher)
{
    TsiLangDispatcher dispatcher;
    dispatcher.setActiveLanguage(2);
    QFileDialog dialog;
    // The dialog is drawn by Qt, so its child label can be found by object name and read.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    auto* fileName = dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
    ASSERT_NE(fileName, nullptr);
    EXPECT_EQ(fileName->text(), QStringLiteral("&Nombre de fichero:"));

    dispatcher.setActiveLanguage(1);
    // A translator change only posts LanguageChange events. Delivering them now lets the open
    // dialog retranslate before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    EXPECT_EQ(fileName->text(), QStringLiteral("&Nome do arquivo:"));

    dispatcher.setActiveLanguage(3);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    EXPECT_EQ(fileName->text(), QStringLiteral("File &name:"));
}

TEST_F(QtTranslation, TheHostsOwnTranslationStaysAndComesBack)
{
    QTranslator host;
    ASSERT_TRUE(host.load(QStringLiteral("qtbase_es"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    // Qt searches the translator installed last first. The dispatcher's Portuguese wins while it
    // is installed, and the host's Spanish shows through when the dispatcher installs nothing.
    QCoreApplication::installTranslator(&host);
    {
        TsiLangDispatcher dispatcher;
        dispatcher.setActiveLanguage(1);
        EXPECT_EQ(saveAs(), QStringLiteral("Salvar como"));
        dispatcher.setActiveLanguage(3);  // English: the library adds nothing
        EXPECT_EQ(saveAs(), QStringLiteral("Guardar como"));
        dispatcher.setActiveLanguage(1);
        EXPECT_EQ(saveAs(), QStringLiteral("Salvar como"));
    }
    EXPECT_EQ(saveAs(), QStringLiteral("Guardar como"));
    // Removing the host's translator keeps the next test's SetUp check passing.
    QCoreApplication::removeTranslator(&host);
}

} // namespace
} // namespace vorna
