#pragma once

#include "platform/core/platform_export.h"

#include <QString>
#include <memory>

class QIODevice;

namespace vorna {

// A file the program writes that must appear whole or not at all. The
// writer writes to WritePath() (or through Open()): a fresh temporary file
// beside the target, which Commit() renames over the target once every
// write has succeeded; if Commit() is never reached the temporary file is
// removed and the target (an older version, or nothing) stays as it was. A
// character device or FIFO (a printer port, a pipe to a spooler) is written
// to directly and never replaced.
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

    // Opens the file to write (the temporary file, or the device itself)
    // and returns it. Every write through it is checked: the first one that
    // fails (a full disk, a device that takes nothing) is kept, and Commit()
    // reports it instead of putting a cut-short file in the target's place.
    // Throws vorna::Exception when it cannot be opened.
    QIODevice& Open();
    // Why the first failed write through Open() failed; empty while none did.
    QString WriteError() const;

    // Flushes what was written through Open() and puts the file in the
    // target's place (keeping an existing target's permissions), on the
    // disk before the rename; throws vorna::Exception when any write failed
    // or the file cannot be put there. A writer that wrote WritePath() by
    // name is expected to have closed it.
    void Commit();

private:
    class CheckedFile;

    QString target_;
    QString writePath_;
    bool direct_ = false;
    bool committed_ = false;
    std::unique_ptr<CheckedFile> file_;
};

} // namespace vorna
