/*
 * Tests TApplication's lifecycle and the windows it owns. It creates and removes its own
 * QApplication, or uses a host's and leaves it in place. It refuses a host without widgets, allows
 * only one instance at a time, and Application() throws when none exists. Further tests cover
 * CreateForm and InsertComponent ownership, deferred freeing through Release, the hidden handle
 * window, and the program path helpers.
 */
#include "platform/app/application.h"
#include "platform/app/program_folder.h"
#include "platform/core/exception.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace vorna {
namespace {

class Window : public QWidget {
public:
    explicit Window(QString title = QStringLiteral("janela")) { setWindowTitle(title); }
};

class FailingWindow : public QWidget {
public:
    FailingWindow() { throw Exception(QStringLiteral("falhou ao criar")); }
};

TEST(Application, CreatesItsOwnQtApplicationAndCanBeCreatedAgain)
{
    // The test needs a process with no Qt application yet, so the tests before it must leave none
    // behind.
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    // Two rounds show that a new TApplication can create a fresh QApplication after the previous
    // one has gone.
    for (int round = 0; round < 2; ++round) {
        auto app = std::make_unique<TApplication>();
        ASSERT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
        EXPECT_EQ(&Application(), app.get());

        Window* w = nullptr;
        app->CreateForm(w);
        w->show();
        TApplication::ProcessMessages();
        EXPECT_TRUE(w->isVisible());

        // Destroying the TApplication also destroys the QApplication it made and clears
        // instance().
        app.reset();
        EXPECT_EQ(QCoreApplication::instance(), nullptr) << "round " << round;
        EXPECT_EQ(TApplication::instance(), nullptr);
    }
}

TEST(Application, UsesTheHostsQtApplicationAndLeavesIt)
{
    int argc = 1;
    char name[] = "host";
    char* argv[] = {name, nullptr};
    {
        // The host outlives the TApplication, which must use it and leave it running.
        QApplication host(argc, argv);
        {
            TApplication app;
            EXPECT_EQ(QCoreApplication::instance(), &host);
        }
        EXPECT_EQ(QCoreApplication::instance(), &host);
    }
}

TEST(Application, RefusesAHostWithoutWidgets)
{
    int argc = 1;
    char name[] = "host";
    char* argv[] = {name, nullptr};
    QCoreApplication host(argc, argv);
    // A plain QCoreApplication lacks widgets, so construction throws and no instance stays
    // registered.
    EXPECT_THROW(TApplication(), Exception);
    EXPECT_EQ(TApplication::instance(), nullptr);
}

TEST(Application, OnlyOneAtATimeAndNoneMeansAnError)
{
    EXPECT_THROW(Application(), Exception);
    TApplication app;
    // A second TApplication throws while one exists, and the first one stays the instance.
    EXPECT_THROW(TApplication(), Exception);
    EXPECT_EQ(TApplication::instance(), &app);
}

class ApplicationOwnership : public ::testing::Test {
protected:
    std::unique_ptr<TApplication> app = std::make_unique<TApplication>();
};

TEST_F(ApplicationOwnership, CreateFormStoresAndOwnsTheWindowUntilTheApplicationGoes)
{
    Window* raw = nullptr;
    QPointer<Window> global;
    // CreateForm fills either a raw pointer or a QPointer and passes the optional title to the
    // window's constructor.
    app->CreateForm(raw, QStringLiteral("primeira"));
    app->CreateForm(global, QStringLiteral("segunda"));
    ASSERT_NE(raw, nullptr);
    ASSERT_FALSE(global.isNull());
    EXPECT_EQ(raw->windowTitle(), "primeira");
    EXPECT_EQ(global->windowTitle(), "segunda");
    EXPECT_EQ(app->ComponentCount(), 2);
    // Components are indexed in creation order.
    EXPECT_EQ(app->Components(0), raw);

    QPointer<Window> watchRaw = raw;
    app.reset();
    EXPECT_TRUE(watchRaw.isNull());
    EXPECT_TRUE(global.isNull());
}

TEST_F(ApplicationOwnership, AWindowItsOwnerFreesLeavesTheListAndIsNotFreedTwice)
{
    QPointer<Window> kept;
    Window* freed = nullptr;
    app->CreateForm(kept);
    app->CreateForm(freed);
    // Deleting an owned window directly removes it from the component list.
    delete freed;
    EXPECT_EQ(app->ComponentCount(), 1);
    EXPECT_EQ(app->Components(0), kept.data());

    // A window that owns another owned window frees it with itself.
    auto* parent = new Window;
    app->InsertComponent(parent);
    auto* child = new Window;
    child->setParent(parent);
    app->InsertComponent(child);
    EXPECT_EQ(app->ComponentCount(), 3);
    // The child is freed by its Qt parent, so the application must skip it rather than delete it
    // again.
    app.reset();  // must not free the child a second time
    EXPECT_TRUE(kept.isNull());
}

TEST_F(ApplicationOwnership, AConstructorThatThrowsLeavesTheReferenceEmpty)
{
    // A non-null value that is never dereferenced, so the test can see CreateForm set the
    // reference to null.
    FailingWindow* form = reinterpret_cast<FailingWindow*>(0x1);
    EXPECT_THROW(app->CreateForm(form), Exception);
    EXPECT_EQ(form, nullptr);
    EXPECT_EQ(app->ComponentCount(), 0);
}

TEST_F(ApplicationOwnership, ReleaseFreesTheWindowOnlyWhenPendingEventsAreHandled)
{
    QPointer<Window> form;
    app->CreateForm(form);
    form->show();
    // Release defers the delete until queued events run, so the window still exists right after
    // the call.
    TApplication::Release(form);
    EXPECT_FALSE(form.isNull()) << "freed before the pending events were handled";
    TApplication::ProcessMessages();
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(app->ComponentCount(), 0);
}

TEST_F(ApplicationOwnership, HiddenApplicationWindowIsCreatedOnceAndNeverShown)
{
    // The handle window is made lazily, CreateHandle is idempotent, and the window is neither
    // shown nor counted as a component.
    EXPECT_FALSE(app->HandleAllocated());
    app->CreateHandle();
    QWidget* handle = app->Handle();
    ASSERT_NE(handle, nullptr);
    app->CreateHandle();
    EXPECT_EQ(app->Handle(), handle);
    TApplication::ProcessMessages();
    EXPECT_FALSE(handle->isVisible());
    EXPECT_EQ(app->ComponentCount(), 0);
}

TEST(ProgramFolder, IsTheFolderOfTheRunningExecutable)
{
    // Canonical paths make the comparison immune to symlinks and relative forms of the build
    // directory.
    EXPECT_EQ(QDir(ProgramFolder()).canonicalPath(), QDir(VORNA_TEST_BINARY_DIR).canonicalPath());
    EXPECT_EQ(QFileInfo(ProgramPath()).fileName(), "test_platform_app");
}

} // namespace
} // namespace vorna
