#pragma once

#include <QString>

class QImage;
class QWidget;

namespace vorna::test {

// Saves what `widget` looks like into $VORNA_TEST_OUTPUT/<name>.png, for a
// person to look at what a user sees. Before taking the picture it lets the
// work Qt has queued run (posted events: layout requests, deferred updates,
// polishing) and, for a shown window, waits until the window is exposed, so
// the picture is the window as it now is, not as it was a moment ago.
void saveSnapshot(QWidget* widget, const QString& name);

// Saves a picture a test painted itself (a report page, say) the same way.
void saveSnapshot(const QImage& image, const QString& name);

} // namespace vorna::test
