#pragma once

#include "platform/core/platform_export.h"

#include <QString>

namespace vorna {

// A file the program writes that must appear whole or not at all. The
// writer writes to WritePath(): a fresh temporary file beside the target,
// which Commit() renames over the target once every write has succeeded;
// if Commit() is never reached the temporary file is removed and the
// target (an older version, or nothing) stays as it was. A character
// device or FIFO is written to directly and never replaced.
class VORNA_PLATFORM_API TAtomicFile {
public:
    // Throws vorna::Exception when the target's folder is not writable.
    explicit TAtomicFile(QString target);
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    const QString& Target() const { return target_; }
    const QString& WritePath() const { return writePath_; }
    bool Direct() const { return direct_; }

    // Puts the written file in the target's place (keeping an existing
    // target's permissions); throws vorna::Exception when it cannot.
    void Commit();

private:
    QString target_;
    QString writePath_;
    bool direct_ = false;
    bool committed_ = false;
};

} // namespace vorna
