#pragma once

#include "platform/core/platform_export.h"

#include <QString>
#include <memory>

class QIODevice;

namespace vorna {

// A file the program writes that must appear whole or not at all. The
// writer writes through Open() (or to WritePath() by name): a temporary file
// beside the target, which Commit() puts in the target's place once every
// write has succeeded; if Commit() is never reached the temporary file goes
// away and the target (an older version, or nothing) stays as it was. A
// character device or FIFO (a printer port, a pipe to a spooler) is written
// to directly and never replaced.
//
// A target the user may not write (a read-only file) is refused at once, as
// writing it in place would be: replacing it from a writable folder would
// get round its permissions.
//
// Nothing is left beside the target by a process that dies on the way:
// where the file system allows it the temporary file written through Open()
// has no name until Commit() links it in, under a hidden
// ".NAME.XXXXXX.part" name that is at once renamed over the target. A writer
// that needs a name (WritePath()) gets such a file from the start. Each of
// these files is locked by the process that owns it for as long as it is
// owned, and every new TAtomicFile of a target removes that target's
// temporary files nobody holds locked any more (with the files their
// writers named after them, a database's "-journal"): those of a process
// that died, never those of a live writer.
class VORNA_PLATFORM_API TAtomicFile {
public:
    // Throws vorna::Exception when the target's folder, or an existing
    // target itself, is not writable.
    explicit TAtomicFile(QString target);
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    const QString& Target() const { return target_; }
    // The name to write the file under, for a writer that opens files by
    // name itself (a device's own name for a device). Call it before
    // Open(), or instead of it; throws vorna::Exception when no temporary
    // file can be made.
    const QString& WritePath();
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

    void createNamed();
    void linkUnnamed();

    QString target_;
    QString writePath_;  // empty while the temporary file has no name
    int fd_ = -1;        // the temporary file, locked while it is ours
    bool direct_ = false;
    bool committed_ = false;
    std::unique_ptr<CheckedFile> file_;
};

} // namespace vorna
