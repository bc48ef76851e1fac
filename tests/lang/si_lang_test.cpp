/*
 * Tests TsiLang, which holds three-language texts for the controls of one window, and
 * TsiLangDispatcher, which holds the active language and emits languageChanged when it changes.
 * PrintWindow builds widgets, registers captions, hints and combo items with its TsiLang, and only
 * then attaches it to a dispatcher. A switch of that dispatcher must retranslate every registered
 * control and keep the combo's selection. A language with no text of its own falls back to
 * language 1. A control deleted before a switch, and a dispatcher destroyed before the window,
 * must be left alone.
 */
#include "platform/app/application.h"
#include "platform/lang/si_lang.h"
#include "platform/lang/si_lang_dispatcher.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace vorna {
namespace {

TEST(TsiLangDispatcher, ThreeLanguagesPortugueseFirst)
{
    TsiLangDispatcher dispatcher;
    // Languages are numbered from 1 in this order, and a new dispatcher starts on 1.
    EXPECT_EQ(dispatcher.LangNames(), (QStringList{"Portuguese", "Spanish", "English"}));
    EXPECT_EQ(dispatcher.ActiveLanguage(), 1);
}

TEST(TsiLangDispatcher, ChangesAreAnnouncedAndOutOfRangeMeansPortuguese)
{
    struct Case {
        int from, set, active;
        bool announced;
    };
    // Each case is a start language, the language requested, the active language expected and
    // whether a signal fires. Values outside 1..3 become 1. So 3 to 0 gives 1 and is announced
    // because the language changed, while 1 to 9 also gives 1 but stays silent, as does 2 to 2.
    const Case cases[] = {
        {1, 3, 3, true}, {3, 2, 2, true}, {2, 2, 2, false},
        {3, 0, 1, true}, {3, 4, 1, true}, {2, -1, 1, true}, {1, 9, 1, false},
    };
    for (const Case& c : cases) {
        TsiLangDispatcher dispatcher;
        dispatcher.setActiveLanguage(c.from);
        QList<int> announced;
        // Connected after the first switch, so only the switch under test is recorded.
        QObject::connect(&dispatcher, &TsiLangDispatcher::languageChanged,
                         [&](int language) { announced.append(language); });
        dispatcher.setActiveLanguage(c.set);
        EXPECT_EQ(dispatcher.ActiveLanguage(), c.active) << c.from << "->" << c.set;
        EXPECT_EQ(announced, c.announced ? QList<int>{c.active} : QList<int>{})
            << c.from << "->" << c.set;
    }
}

// A report window of the print form family, shown on the screen, with its
// texts in the three languages.
class PrintWindow : public QWidget {
public:
    explicit PrintWindow(TsiLangDispatcher* dispatcher)
    {
        // The widgets get their language-1 texts here. The TsiLang tables below are what change
        // them later.
        auto* layout = new QVBoxLayout(this);
        B_Visualiza = new QPushButton(QStringLiteral("&Visualiza"), this);
        B_Sair = new QPushButton(QStringLiteral("&Sair"), this);
        lblEmpresa = new QLabel(QStringLiteral("Empresa"), this);
        grpFiltro = new QGroupBox(QStringLiteral("Filtro"), this);
        cmbOrdem = new QComboBox(this);
        cmbOrdem->addItems({QStringLiteral("Código"), QStringLiteral("Descrição")});
        for (QWidget* w : {static_cast<QWidget*>(B_Visualiza), static_cast<QWidget*>(B_Sair),
                           static_cast<QWidget*>(lblEmpresa), static_cast<QWidget*>(grpFiltro),
                           static_cast<QWidget*>(cmbOrdem)})
            layout->addWidget(w);

        // Parented to the window, so it is deleted with the window.
        siLang_F_Print_Form5 = new TsiLang(this);
        // Each list holds the texts in language order 1, 2, 3.
        siLang_F_Print_Form5->setCaptions(this, {"Relatorio", "Reporte", "Report"});
        siLang_F_Print_Form5->setCaptions(B_Visualiza, {"&Visualiza", "&Ver", "&View"});
        siLang_F_Print_Form5->setHints(B_Visualiza, {"Exibir o relatório em vídeo",
                                                     "Vea el informe en video",
                                                     "View the report on video"});
        siLang_F_Print_Form5->setCaptions(B_Sair, {"&Sair", "&Salir", "E&xit"});
        // No Spanish of its own: Portuguese stands in.
        siLang_F_Print_Form5->setCaptions(lblEmpresa, {"Empresa", QString(), "Company"});
        // A list with only language 1, so every language shows "Filtro".
        siLang_F_Print_Form5->setCaptions(grpFiltro, {"Filtro"});
        // One item list per language, each in the combo's row order.
        siLang_F_Print_Form5->setItems(cmbOrdem, {{"Código", "Descrição"},
                                                  {"Código", "Descripción"},
                                                  {"Code", "Description"}});
        // Attached after every table is filled. A window built after a switch starts in the
        // dispatcher's language, so that first application reaches every control.
        siLang_F_Print_Form5->setDispatcher(dispatcher);
    }

    QPushButton* B_Visualiza;
    QPushButton* B_Sair;
    QLabel* lblEmpresa;
    QGroupBox* grpFiltro;
    QComboBox* cmbOrdem;
    TsiLang* siLang_F_Print_Form5;
};

class TsiLangWindow : public ::testing::Test {
protected:
    TApplication app;
    // Declared after app, so it is constructed after the application object and destroyed before
    // it.
    TsiLangDispatcher siLangDispatcher_Main;
};

TEST_F(TsiLangWindow, ASwitchOfTheDispatcherRetranslatesAShownWindow)
{
    PrintWindow window(&siLangDispatcher_Main);
    window.show();
    // A second entry is chosen before any switch so the test can see the selection survive the
    // replaced item texts.
    window.cmbOrdem->setCurrentIndex(1);
    EXPECT_EQ(window.windowTitle(), "Relatorio");

    siLangDispatcher_Main.setActiveLanguage(3);
    EXPECT_EQ(window.windowTitle(), "Report");
    EXPECT_EQ(window.B_Visualiza->text(), "&View");
    EXPECT_EQ(window.B_Visualiza->toolTip(), "View the report on video");
    EXPECT_EQ(window.B_Sair->text(), "E&xit");
    EXPECT_EQ(window.lblEmpresa->text(), "Company");
    // grpFiltro has only a Portuguese title, so English keeps it.
    EXPECT_EQ(window.grpFiltro->title(), "Filtro");
    EXPECT_EQ(window.cmbOrdem->itemText(1), "Description");
    EXPECT_EQ(window.cmbOrdem->currentIndex(), 1) << "the chosen entry must stay chosen";

    siLangDispatcher_Main.setActiveLanguage(2);
    EXPECT_EQ(window.windowTitle(), "Reporte");
    EXPECT_EQ(window.B_Visualiza->toolTip(), "Vea el informe en video");
    // lblEmpresa has no Spanish, so the Portuguese caption comes back.
    EXPECT_EQ(window.lblEmpresa->text(), "Empresa");
    EXPECT_EQ(window.cmbOrdem->itemText(1), "Descripción");
    // The window's TsiLang now reports the dispatcher's language as its own.
    EXPECT_EQ(window.siLang_F_Print_Form5->ActiveLanguage(), 2);

    siLangDispatcher_Main.setActiveLanguage(1);
    EXPECT_EQ(window.B_Sair->text(), "&Sair");
    EXPECT_EQ(window.B_Visualiza->toolTip(), "Exibir o relatório em vídeo");
    EXPECT_TRUE(window.isVisible());
}

TEST_F(TsiLangWindow, AWindowOpenedAfterTheSwitchStartsInTheActiveLanguage)
{
    siLangDispatcher_Main.setActiveLanguage(3);
    PrintWindow first(&siLangDispatcher_Main);
    PrintWindow second(&siLangDispatcher_Main);
    EXPECT_EQ(first.windowTitle(), "Report");
    siLangDispatcher_Main.setActiveLanguage(2);
    // Both windows hang on one dispatcher, so one switch retranslates both.
    EXPECT_EQ(first.B_Sair->text(), "&Salir");
    EXPECT_EQ(second.B_Sair->text(), "&Salir");
}

TEST_F(TsiLangWindow, FreedControlsAndAFreedDispatcherAreLeftAlone)
{
    auto dispatcher = std::make_unique<TsiLangDispatcher>();
    PrintWindow window(dispatcher.get());
    // B_Sair still has captions in the table. The switch that follows must skip the freed button
    // and still translate the others.
    delete window.B_Sair;
    dispatcher->setActiveLanguage(3);
    EXPECT_EQ(window.B_Visualiza->text(), "&View");

    dispatcher.reset();  // the data module goes before some windows do
    // After the dispatcher is destroyed, the TsiLang no longer points at it and can still be
    // switched on its own.
    EXPECT_EQ(window.siLang_F_Print_Form5->Dispatcher(), nullptr);
    window.siLang_F_Print_Form5->setActiveLanguage(1);
    EXPECT_EQ(window.B_Visualiza->text(), "&Visualiza");
}

TEST_F(TsiLangWindow, TheTableAnswersWithTheFallbackToLanguageOne)
{
    PrintWindow window(&siLangDispatcher_Main);
    TsiLang& lang = *window.siLang_F_Print_Form5;
    // Empty Spanish falls back to Portuguese, and a one-language entry answers for language 3. A
    // property never registered, like B_Sair's hint, gives an empty text.
    EXPECT_EQ(lang.text(window.lblEmpresa, TsiLang::Property::Caption, 2), "Empresa");
    EXPECT_EQ(lang.text(window.grpFiltro, TsiLang::Property::Caption, 3), "Filtro");
    EXPECT_EQ(lang.text(window.B_Visualiza, TsiLang::Property::Hint, 3),
              "View the report on video");
    EXPECT_EQ(lang.items(window.cmbOrdem, 3), (QStringList{"Code", "Description"}));
    EXPECT_TRUE(lang.text(window.B_Sair, TsiLang::Property::Hint, 1).isEmpty());
}

} // namespace
} // namespace vorna
