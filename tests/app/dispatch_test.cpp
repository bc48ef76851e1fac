/*
 * Tests how handlers connected through connectHandler, or run through dispatch, contain errors. An
 * exception leaving a handler is caught and passed to the application's OnException with the
 * signal's sender, or shown in the default error box when OnException is not set. Abort ends a
 * handler silently, and a failing OnException has its own error shown. ScriptedDialogs records
 * every message box, so tests can check whether a box appeared and what it said. Other tests cover
 * nested event loops, handlers that take the signal's leading arguments or are member functions,
 * and dispatch with no application.
 */
#include "platform/app/application.h"
#include "platform/app/dispatch.h"
#include "platform/app/scripted_dialogs.h"
#include "platform/core/exception.h"

#include <QComboBox>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace vorna {
namespace {

// One OnException call: the sender it was given and the message text of the exception.
struct Reported {
    QObject* sender = nullptr;
    QString message;
};

// A real window with a button whose click handler throws what the test asks.
class DispatchTest : public ::testing::Test {
protected:
    DispatchTest()
    {
        window.setWindowTitle(QStringLiteral("Janela"));
        auto* layout = new QVBoxLayout(&window);
        button = new QPushButton(QStringLiteral("&Imprime"), &window);
        layout->addWidget(button);
        // The click handler calls whatever `throwing` holds at click time, so each test sets it
        // before clicking.
        connectHandler(button, &QPushButton::clicked, &window, [this] { throwing(); });
        window.show();
    }

    void installHandler()
    {
        // Tests that skip this call leave OnException unset and get the default error box.
        app->OnException = [this](QObject* sender, const std::exception& e) {
            reported.push_back({sender, ExceptionMessage(e)});
        };
    }

    // Members are destroyed in reverse order, so the window goes before the dialog scope and the
    // application.
    std::unique_ptr<TApplication> app = std::make_unique<TApplication>();
    ScriptedDialogs dialogs;
    // While this lives, message boxes go to `dialogs`, which records each call.
    ScopedDialogs scoped{dialogs};
    QWidget window;
    QPushButton* button = nullptr;
    std::function<void()> throwing;
    std::vector<Reported> reported;
};

TEST_F(DispatchTest, AnErrorInAClickHandlerReachesOnExceptionWithItsSender)
{
    installHandler();
    throwing = [] { throw Exception(QStringLiteral("Tabela de preço inválida")); };
    button->click();  // returns normally: nothing leaves the handler
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].sender, button);
    EXPECT_EQ(reported[0].message, "Tabela de preço inválida");
    // With a handler installed, no box is shown.
    EXPECT_TRUE(dialogs.calls().isEmpty());
    EXPECT_TRUE(window.isVisible());
}

TEST_F(DispatchTest, WhatReachesOnExceptionForEachKindOfError)
{
    struct Case {
        const char* name;
        std::function<void()> raise;
        bool reported;
        QString message;
    };
    // A thrown non-exception value is reported as "Unknown exception", while Abort and a normal
    // return report nothing.
    const Case cases[] = {
        {"own exception", [] { throw Exception(QStringLiteral("ORA-00942: tabela não existe")); },
         true, QStringLiteral("ORA-00942: tabela não existe")},
        {"standard exception", [] { throw std::runtime_error("falha padrão ç"); }, true,
         QStringLiteral("falha padrão ç")},
        {"not an exception class", [] { throw 42; }, true, QStringLiteral("Unknown exception")},
        {"silent abort", [] { Abort(); }, false, QString()},
        {"no error", [] {}, false, QString()},
    };
    installHandler();
    for (const Case& c : cases) {
        reported.clear();
        throwing = c.raise;
        button->click();
        ASSERT_EQ(reported.size(), c.reported ? 1u : 0u) << c.name;
        if (c.reported) {
            EXPECT_EQ(reported[0].message, c.message) << c.name;
        }
    }
    EXPECT_TRUE(dialogs.calls().isEmpty());
}

TEST_F(DispatchTest, WithoutAHandlerTheDefaultErrorBoxShowsTheMessage)
{
    // The default box takes its caption from the application title.
    app->setTitle(QStringLiteral("V82559_IZ2087"));
    throwing = [] { throw Exception(QStringLiteral("Empresa não encontrada")); };
    // Scripts the answer Ok for the next message box.
    dialogs.expectMessage(Button::Ok);
    button->click();
    ASSERT_EQ(dialogs.calls().size(), 1);
    const ScriptedDialogs::Call& box = dialogs.calls()[0];
    EXPECT_EQ(box.type, ScriptedDialogs::Type::Message);
    EXPECT_EQ(box.kind, MessageKind::Error);
    EXPECT_EQ(box.text, "Empresa não encontrada");
    EXPECT_EQ(box.caption, "V82559_IZ2087");
    EXPECT_EQ(box.buttons, Buttons(Button::Ok));

    // The silent abort stays silent without a handler too.
    throwing = [] { Abort(); };
    button->click();
    // Still one call: Abort added no box.
    EXPECT_EQ(dialogs.calls().size(), 1);
}

TEST_F(DispatchTest, AHandlerThatFailsHasItsOwnErrorShownByTheDefaultBox)
{
    int calls = 0;
    // The handler itself throws, so the default box shows the handler's error rather than the
    // original one, and the handler is called only once.
    app->OnException = [&](QObject*, const std::exception&) {
        ++calls;
        throw Exception(QStringLiteral("conexão perdida"));
    };
    throwing = [] { throw Exception(QStringLiteral("erro original")); };
    dialogs.expectMessage(Button::Ok);
    button->click();
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(dialogs.calls().size(), 1);
    EXPECT_EQ(dialogs.calls()[0].text, "conexão perdida");

    // A handler that ends with the silent abort has shown its own message.
    app->OnException = [](QObject*, const std::exception&) { Abort(); };
    button->click();
    // No new box: a handler that ends with Abort stays silent.
    EXPECT_EQ(dialogs.calls().size(), 1);
}

TEST_F(DispatchTest, ErrorsInsideARunningEventLoopDoNotLeaveIt)
{
    installHandler();
    QEventLoop loop;
    QTimer failing;
    failing.setSingleShot(true);
    connectHandler(&failing, &QTimer::timeout, &loop,
                   [] { throw Exception(QStringLiteral("dentro do laço")); });
    int after = 0;
    // The failing timer starts before the quit shot is queued, so the error is raised inside
    // loop.exec(). Reaching the quit shot proves that the error did not end the loop.
    QTimer::singleShot(0, &loop, [&] {
        failing.start(0);
        QTimer::singleShot(0, &loop, [&] {
            ++after;
            loop.quit();
        });
    });
    loop.exec();
    EXPECT_EQ(after, 1);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].sender, &failing);
    EXPECT_EQ(reported[0].message, "dentro do laço");
}

TEST_F(DispatchTest, HandlersGetTheSignalsLeadingArguments)
{
    auto* combo = new QComboBox(&window);
    combo->addItems({QStringLiteral("Loja"), QStringLiteral("Depósito")});
    std::vector<int> indexes;
    int plain = 0;
    // Three handlers share one signal: one takes the index, one takes nothing, and one is
    // connected without a receiver.
    connectHandler(combo, &QComboBox::currentIndexChanged, &window,
                   [&](int index) { indexes.push_back(index); });
    connectHandler(combo, &QComboBox::currentIndexChanged, &window, [&] { ++plain; });
    connectHandler(combo, &QComboBox::currentIndexChanged, [&](int index) {
        if (index == 0)
            throw Exception(QStringLiteral("índice zero"));
    });
    installHandler();
    // After addItems the combo is at index 0, so both calls change the index and each handler runs
    // twice.
    combo->setCurrentIndex(1);
    combo->setCurrentIndex(0);
    EXPECT_EQ(indexes, (std::vector<int>{1, 0}));
    EXPECT_EQ(plain, 2);
    ASSERT_EQ(reported.size(), 1u);
    // Only the change to index 0 throws, and it is reported with the combo as sender.
    EXPECT_EQ(reported[0].sender, combo);
}

class Form : public QWidget {
public:
    void B_SairClick() { throw Exception(QStringLiteral("saída recusada")); }
    void Checked(bool on) { lastChecked = on; }
    bool lastChecked = false;
};

TEST_F(DispatchTest, MethodsOfTheReceiverCanBeHandlers)
{
    Form form;
    QPushButton exit(QStringLiteral("&Sair"), &form);
    exit.setCheckable(true);
    connectHandler(&exit, &QPushButton::clicked, &form, &Form::B_SairClick);
    connectHandler(&exit, &QPushButton::toggled, &form, &Form::Checked);
    installHandler();
    // Clicking a checkable button emits toggled(true) as well as clicked, so both member handlers
    // run.
    exit.click();
    EXPECT_TRUE(form.lastChecked);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].message, "saída recusada");
}

TEST(DispatchWithoutApplication, ShowsTheDefaultErrorBox)
{
    ScriptedDialogs dialogs;
    ScopedDialogs scoped(dialogs);
    dialogs.expectMessage(Button::Ok);
    // dispatch works with a null sender and no TApplication: the error goes to the default box,
    // and Abort stays silent.
    dispatch(nullptr, [] { throw Exception(QStringLiteral("sem aplicação")); });
    dispatch(nullptr, [] { Abort(); });
    ASSERT_EQ(dialogs.calls().size(), 1);
    EXPECT_EQ(dialogs.calls()[0].text, "sem aplicação");
    EXPECT_EQ(dialogs.calls()[0].kind, MessageKind::Error);
}

} // namespace
} // namespace vorna
