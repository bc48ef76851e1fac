/*
 * Saves a widget, or an image, as a PNG in the folder named by VORNA_TEST_OUTPUT. For a widget,
 * pending events and layouts are settled first, and settled again once a visible window is
 * exposed. A missing or uncreatable folder is reported as a test failure and nothing is saved.
 */
#include "tests/support/snapshot.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLayout>
#include <QPixmap>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace vorna::test {

namespace {

// Handling posted events can post more (a layout request resizes a child,
// which asks for an update); a few rounds settle what one event started.
constexpr int kSettleRounds = 3;

// Each round delivers posted events, handles the rest, and forces the layout to apply its geometry
// now.
void settle(QWidget* widget) {
    for (int round = 0; round < kSettleRounds; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        if (QLayout* layout = widget->layout())
            layout->activate();
    }
}

// An empty path means failure; the callers then skip saving. mkpath also succeeds when the folder
// already exists.
QString picturePath(const QString& name) {
    const QString folder = qEnvironmentVariable("VORNA_TEST_OUTPUT");
    if (folder.isEmpty()) {
        ADD_FAILURE() << "VORNA_TEST_OUTPUT names no folder for " << name.toStdString();
        return {};
    }
    if (!QDir().mkpath(folder)) {
        ADD_FAILURE() << "cannot create " << folder.toStdString();
        return {};
    }
    return QDir(folder).filePath(name + QStringLiteral(".png"));
}

} // namespace

// Exposing a window can start more resizing and painting, hence the second settle. Only the widget
// is grabbed, not its whole window.
void saveSnapshot(QWidget* widget, const QString& name) {
    ASSERT_NE(widget, nullptr) << name.toStdString();
    settle(widget);
    QWidget* window = widget->window();
    if (window->isVisible()) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window)) << name.toStdString();
        settle(widget);
    }
    const QString path = picturePath(name);
    if (!path.isEmpty()) {
        EXPECT_TRUE(widget->grab().save(path)) << path.toStdString();
    }
}

// An image needs no settling and is saved as is.
void saveSnapshot(const QImage& image, const QString& name) {
    const QString path = picturePath(name);
    if (!path.isEmpty()) {
        EXPECT_TRUE(image.save(path)) << path.toStdString();
    }
}

} // namespace vorna::test
