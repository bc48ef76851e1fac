#include "host/database/schema_set_switch.h"

#include "platform/core/atomic_file.h"
#include "platform/core/exception.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vorna::demo {

namespace {

// A descriptor owned for a scope.
class TFd {
public:
    explicit TFd(int fd = -1) : fd_(fd) {}
    ~TFd() { reset(); }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

constexpr char kJournal[] = ".file-set.switch";
constexpr char kSwitchTag[] = ".switch-";
constexpr char kProbeA[] = ".switch-probe-a";
constexpr char kProbeB[] = ".switch-probe-b";
constexpr const char* kSideSuffixes[] = {"-journal", "-wal", "-shm"};

QString systemError()
{
    return QString::fromLocal8Bit(::strerror(errno));
}

int openFolder(const QByteArray& path)
{
    return ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

int openFolderAt(int dir, const std::string& name)
{
    return ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// A rename that is on the disk before what follows it.
void syncFolder(int dir)
{
    ::fsync(dir);
}

bool syncFile(const QString& path)
{
    const TFd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    return fd.valid() && (::fsync(fd.get()) == 0 || errno == EINVAL);
}

// Builds the set and puts every file of it on the disk.
void buildWhole(const std::function<void(const QStringList&)>& build, const QStringList& paths)
{
    build(paths);
    for (const QString& path : paths)
        if (!syncFile(path))
            throw Exception(QStringLiteral("Não foi possível gravar %1: %2").arg(path, systemError()));
}

std::vector<std::string> entriesOf(int dir)
{
    std::vector<std::string> names;
    const int copy = ::dup(dir);
    if (copy < 0)
        return names;
    DIR* listing = ::fdopendir(copy);
    if (!listing) {
        ::close(copy);
        return names;
    }
    ::rewinddir(listing);
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name(entry->d_name);
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(listing);
    return names;
}

// The temporary name a file of the set is written under in the folder
// itself: ".NAME.XXXXXX.part".
bool isTemporaryOf(const std::string& entry, const std::string& name)
{
    const std::string start = '.' + name + '.';
    return entry.size() == start.size() + 6 + 5 && entry.starts_with(start) && entry.ends_with(".part");
}

bool isSetFile(const std::string& entry, const QStringList& names)
{
    for (const QString& name : names) {
        const std::string file = QFile::encodeName(name).toStdString();
        if (entry == file || isTemporaryOf(entry, file))
            return true;
    }
    return false;
}

// Whether an entry of a folder belongs to the set: a file of it, one of its
// temporary files, what SQLite keeps beside either, or what a switch itself
// makes. Everything else is the folder's own and is never removed.
bool belongsToSet(const std::string& entry, const QStringList& names)
{
    if (entry == kJournal || isTemporaryOf(entry, kJournal) || entry == kProbeA || entry == kProbeB ||
        isSetFile(entry, names))
        return true;
    for (const std::string suffix : kSideSuffixes)
        if (entry.ends_with(suffix) && isSetFile(entry.substr(0, entry.size() - suffix.size()), names))
            return true;
    return false;
}

// Removes the set's entries from a folder and, when nothing else is left in
// it, the folder itself. False when something stays.
bool removeSetFolder(int parent, const std::string& folderName, const QStringList& names)
{
    const TFd dir(openFolderAt(parent, folderName));
    if (!dir.valid())
        return errno == ENOENT;
    for (const std::string& entry : entriesOf(dir.get())) {
        if (!belongsToSet(entry, names))
            continue;
        if (::unlinkat(dir.get(), entry.c_str(), 0) != 0 && errno == EISDIR)
            ::unlinkat(dir.get(), entry.c_str(), AT_REMOVEDIR);
    }
    return ::unlinkat(parent, folderName.c_str(), AT_REMOVEDIR) == 0;
}

// Moves the entries that are not the set's from one folder into another,
// never over one of the same name there. False when one could not be moved.
bool moveOthers(int from, int to, const QStringList& names)
{
    bool all = true;
    for (const std::string& entry : entriesOf(from)) {
        if (belongsToSet(entry, names))
            continue;
        if (::renameat2(from, entry.c_str(), to, entry.c_str(), RENAME_NOREPLACE) != 0)
            all = false;
    }
    syncFolder(to);
    return all;
}

struct TFolderPlace {
    QByteArray path;    // resolved: a folder reached through a symbolic link stays one
    QByteArray parent;
    std::string name;
};

bool placeOf(const QString& folder, TFolderPlace& place)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty() || canonical == QLatin1String("/"))
        return false;
    const QFileInfo info(canonical);
    place.path = QFile::encodeName(canonical);
    place.parent = QFile::encodeName(info.absolutePath());
    place.name = QFile::encodeName(info.fileName()).toStdString();
    return true;
}

bool isSwitchFolderOf(const std::string& entry, const std::string& folderName)
{
    const std::string start = '.' + folderName + kSwitchTag;
    return entry.size() == start.size() + 6 && entry.starts_with(start);
}

// --- the journal -----------------------------------------------------------

struct TJournalLine {
    std::string temporary;
    std::string name;
};

std::vector<TJournalLine> readJournal(int dir, const QStringList& names)
{
    std::vector<TJournalLine> lines;
    const TFd fd(::openat(dir, kJournal, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid())
        return lines;
    QFile file;
    if (!file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return lines;
    const QList<QByteArray> text = file.readAll().split('\n');
    for (const QByteArray& line : text) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() != 2)
            continue;
        const std::string temporary = fields.at(0).toStdString();
        const std::string name = fields.at(1).toStdString();
        // Only the set's own files are ever renamed, whatever the file says.
        if (names.contains(QFile::decodeName(fields.at(1))) && isTemporaryOf(temporary, name))
            lines.push_back({temporary, name});
    }
    return lines;
}

void removeSideFiles(int dir, const std::string& name)
{
    for (const char* suffix : kSideSuffixes)
        ::unlinkat(dir, (name + suffix).c_str(), 0);
}

// Puts the journal's files in their places and drops the journal. The
// temporary files were whole and on the disk before the journal was written,
// so finishing is always possible; a file already renamed is simply gone
// from under its temporary name.
void finishJournal(int dir, const QStringList& names)
{
    for (const TJournalLine& line : readJournal(dir, names)) {
        struct stat st {};
        if (::fstatat(dir, line.temporary.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        // An old file's journal must not be played back into the new one.
        removeSideFiles(dir, line.name);
        ::renameat(dir, line.temporary.c_str(), dir, line.name.c_str());
    }
    syncFolder(dir);
    ::unlinkat(dir, kJournal, 0);
    syncFolder(dir);
}

// The set's temporary files in the folder and what SQLite kept beside them.
void removeTemporaries(int dir, const QStringList& names)
{
    for (const std::string& entry : entriesOf(dir)) {
        if (entry.starts_with('.') && entry != kJournal && belongsToSet(entry, names))
            ::unlinkat(dir, entry.c_str(), 0);
    }
}

void switchWithJournal(const QString& folder, const QStringList& names,
                       const std::function<void(const QStringList&)>& build)
{
    const TFd dir(openFolder(QFile::encodeName(folder)));
    if (!dir.valid() || ::flock(dir.get(), LOCK_EX) != 0)
        throw Exception(QStringLiteral("Não foi possível abrir a pasta %1: %2").arg(folder, systemError()));
    finishJournal(dir.get(), names);  // one a killed switch left, now that no live one can be running
    std::vector<std::unique_ptr<TAtomicFile>> files;
    QStringList paths;
    for (const QString& name : names) {
        files.push_back(std::make_unique<TAtomicFile>(QFileInfo(folder + u'/' + name).filePath()));
        paths << files.back()->WritePath();
    }
    try {
        buildWhole(build, paths);
    } catch (...) {
        for (const QString& path : paths)
            for (const char* suffix : kSideSuffixes)
                QFile::remove(path + QLatin1String(suffix));
        throw;
    }
    QByteArray journal;
    for (qsizetype i = 0; i < names.size(); ++i)
        journal += QFile::encodeName(QFileInfo(paths.at(i)).fileName()) + '\t' + QFile::encodeName(names.at(i)) + '\n';
    TAtomicFile journalFile(folder + u'/' + QLatin1String(kJournal));
    QIODevice& out = journalFile.Open();
    out.write(journal);
    journalFile.Commit();
    syncFolder(dir.get());
    // From here on the switch is decided: every step below is finished by
    // the next settling when this process does not get to it.
    for (qsizetype i = 0; i < names.size(); ++i) {
        removeSideFiles(dir.get(), QFile::encodeName(names.at(i)).toStdString());
        files.at(size_t(i))->Commit();
    }
    syncFolder(dir.get());
    ::unlinkat(dir.get(), kJournal, 0);
    syncFolder(dir.get());
}

// --- the swap of folders ---------------------------------------------------

// Whether two folders of this file system can be swapped; tried on two
// empty folders inside the new set's folder.
bool canSwapFolders(int dir)
{
    if (::mkdirat(dir, kProbeA, 0700) != 0 || ::mkdirat(dir, kProbeB, 0700) != 0)
        return false;
    const bool swapped = ::renameat2(dir, kProbeA, dir, kProbeB, RENAME_EXCHANGE) == 0;
    ::unlinkat(dir, kProbeA, AT_REMOVEDIR);
    ::unlinkat(dir, kProbeB, AT_REMOVEDIR);
    return swapped;
}

enum class TSwap { Done, Unavailable };

TSwap switchBySwap(const TFolderPlace& place, const QStringList& names,
                   const std::function<void(const QStringList&)>& build)
{
    const TFd parent(openFolder(place.parent));
    const TFd folder(openFolder(place.path));
    struct stat folderStat {}, parentStat {};
    if (!parent.valid() || !folder.valid() || ::fstat(folder.get(), &folderStat) != 0 ||
        ::fstat(parent.get(), &parentStat) != 0)
        return TSwap::Unavailable;
    // A mount point cannot be renamed, and a folder of another user would
    // become this user's: both keep their folder.
    if (folderStat.st_dev != parentStat.st_dev || folderStat.st_uid != ::geteuid())
        return TSwap::Unavailable;
    QByteArray pattern = place.parent + "/." + QByteArray::fromStdString(place.name) + kSwitchTag + "XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return TSwap::Unavailable;  // a parent the user may not write
    const std::string switchName = QFileInfo(QFile::decodeName(pattern)).fileName().toStdString();
    const TFd fresh(openFolderAt(parent.get(), switchName));
    struct stat named {}, held {};
    // Locked for as long as it is this process's; another process's settling
    // that removed it before the lock is seen as a different folder.
    if (!fresh.valid() || ::flock(fresh.get(), LOCK_EX | LOCK_NB) != 0 || ::fstat(fresh.get(), &held) != 0 ||
        ::fstatat(parent.get(), switchName.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        named.st_ino != held.st_ino) {
        removeSetFolder(parent.get(), switchName, names);
        return TSwap::Unavailable;
    }
    if (!canSwapFolders(fresh.get())) {
        removeSetFolder(parent.get(), switchName, names);
        return TSwap::Unavailable;
    }
    QStringList paths;
    for (const QString& name : names)
        paths << QFile::decodeName(pattern) + u'/' + name;
    try {
        buildWhole(build, paths);
    } catch (...) {
        removeSetFolder(parent.get(), switchName, names);
        throw;
    }
    ::fchmod(fresh.get(), folderStat.st_mode & 07777);
    ::fchown(fresh.get(), uid_t(-1), folderStat.st_gid);  // a shared group's folder stays the group's
    syncFolder(fresh.get());
    // The old folder takes the hidden name, locked, so that no settling
    // takes it for abandoned while its entries are moved over.
    ::flock(folder.get(), LOCK_EX);
    if (::renameat2(parent.get(), switchName.c_str(), parent.get(), place.name.c_str(), RENAME_EXCHANGE) != 0) {
        removeSetFolder(parent.get(), switchName, names);
        return TSwap::Unavailable;
    }
    syncFolder(parent.get());
    // The switch is done; what is left is tidying, which the next settling
    // does when this process does not get to it.
    if (moveOthers(folder.get(), fresh.get(), names)) {
        removeSetFolder(parent.get(), switchName, names);
        syncFolder(parent.get());
    }
    return TSwap::Done;
}

} // namespace

void switchFileSet(const QString& folder, const QStringList& names,
                   const std::function<void(const QStringList&)>& build)
{
    settleFileSet(folder, names);
    TFolderPlace place;
    if (!placeOf(folder, place))
        throw Exception(QStringLiteral("A pasta %1 não existe").arg(folder));
    if (switchBySwap(place, names, build) == TSwap::Done)
        return;
    switchWithJournal(QFile::decodeName(place.path), names, build);
}

void settleFileSet(const QString& folder, const QStringList& names)
{
    TFolderPlace place;
    if (!placeOf(folder, place))
        return;
    const TFd dir(openFolder(place.path));
    if (!dir.valid())
        return;
    // A journal switch holds the folder's lock from its first temporary
    // file to its last rename: a journal is waited for and then finished;
    // without one, temporary files of the set that nobody is writing under
    // that lock were left by a killed build and go.
    const bool journal = ::faccessat(dir.get(), kJournal, F_OK, AT_SYMLINK_NOFOLLOW) == 0;
    if (::flock(dir.get(), LOCK_EX | (journal ? 0 : LOCK_NB)) == 0) {
        if (journal)
            finishJournal(dir.get(), names);
        removeTemporaries(dir.get(), names);
        ::flock(dir.get(), LOCK_UN);
    }
    const TFd parent(openFolder(place.parent));
    if (!parent.valid())
        return;
    for (const std::string& entry : entriesOf(parent.get())) {
        if (!isSwitchFolderOf(entry, place.name))
            continue;
        const TFd left(openFolderAt(parent.get(), entry));
        struct stat st {};
        // Only this user's, and only one no live process holds: in a shared
        // parent folder another user could leave a folder of that name.
        if (!left.valid() || ::fstat(left.get(), &st) != 0 || st.st_uid != ::geteuid() ||
            ::flock(left.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        if (moveOthers(left.get(), dir.get(), names))
            removeSetFolder(parent.get(), entry, names);
    }
    syncFolder(parent.get());
}

} // namespace vorna::demo
