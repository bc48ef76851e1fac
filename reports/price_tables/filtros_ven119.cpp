#include "reports/price_tables/filtros_ven119.h"

#include "platform/core/atomic_file.h"
#include "platform/core/exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace vorna {

namespace {

const QString kSection = QStringLiteral("FILTROS_VEN119");

QString keyName(int n) { return QStringLiteral("TABELA%1").arg(n); }

bool isSectionHeader(const QString& line, QString* name = nullptr) {
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']')))
        return false;
    if (name)
        *name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

// The lines of a text file, whatever its line breaks; a file written by the
// Windows side may carry CR LF.
QStringList readLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot read %1: %2").arg(path, f.errorString()));
    const QByteArray bytes = f.readAll();
    QString text = QString::fromUtf8(bytes);
    if (text.contains(QChar::ReplacementCharacter))
        text = QString::fromLatin1(bytes);  // an older file in the Windows code page
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

QString FiltrosVen119Path(const QString& tempDir) { return tempDir + QStringLiteral("FILTROS_VEN119.ini"); }

QString FiltrosVen119Folder() {
    // The generic cache folder rather than the program's own: the library is
    // loaded by whichever host program the user runs, and the tables follow
    // the user, not the program.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        return QString();
    const QString folder = QDir(cache).filePath(QStringLiteral("vorna"));
    QStringList missing;
    for (QString level = folder; !QFileInfo::exists(level) && !QDir(level).isRoot();
         level = QFileInfo(level).absolutePath())
        missing.prepend(level);
    for (const QString& level : missing)
        if (::mkdir(QFile::encodeName(level).constData(), 0700) != 0 && errno != EEXIST)
            return QString();
    if (!QFileInfo(folder).isDir())
        return QString();
    return QDir::toNativeSeparators(folder) + QDir::separator();
}

QString FiltrosVen119SavedPath(const QString& folder) {
    if (!folder.isEmpty() && QFileInfo::exists(FiltrosVen119Path(folder)))
        return FiltrosVen119Path(folder);
    // The system's temporary folder is sticky where it is shared: a file the
    // user owns there can be replaced by nobody else.
    const QString old = QDir(QDir::tempPath()).filePath(QStringLiteral("FILTROS_VEN119.ini"));
    struct stat st {};
    if (::lstat(QFile::encodeName(old).constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return QString();
    return old;
}

QStringList ReadFiltrosVen119(const QString& path) {
    const QStringList lines = readLines(path);
    QStringList values;
    for (int n = 1; n <= 7; ++n) {
        QString value;
        for (const QString& line : lines) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq >= 0 && line.left(eq).compare(keyName(n), Qt::CaseInsensitive) == 0) {
                value = line.mid(eq + 1);
                break;
            }
        }
        values << value;
    }
    return values;
}

void SetIniValue(QStringList& lines, const QString& section, const QString& key, const QString& value) {
    int start = -1;  // the section's header line
    for (int i = 0; i < lines.size(); ++i) {
        QString name;
        if (isSectionHeader(lines.at(i), &name) && name.compare(section, Qt::CaseInsensitive) == 0) {
            start = i;
            break;
        }
    }
    if (start < 0) {
        lines << QLatin1Char('[') + section + QLatin1Char(']') << key + QLatin1Char('=') + value;
        return;
    }
    int end = start + 1;  // one past the section's last line
    while (end < lines.size() && !isSectionHeader(lines.at(end)))
        ++end;
    for (int i = start + 1; i < end; ++i) {
        const qsizetype eq = lines.at(i).indexOf(QLatin1Char('='));
        if (eq >= 0 && lines.at(i).left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
            lines[i] = key + QLatin1Char('=') + value;
            return;
        }
    }
    // After the section's last key, before any blank lines closing it.
    int at = end;
    while (at > start + 1 && lines.at(at - 1).trimmed().isEmpty())
        --at;
    lines.insert(at, key + QLatin1Char('=') + value);
}

void WriteFiltrosVen119(const QString& path, const QStringList& values) {
    QStringList lines;
    if (QFile::exists(path))
        lines = readLines(path);
    for (int n = 1; n <= 7; ++n)
        SetIniValue(lines, kSection, keyName(n), values.value(n - 1));
    TAtomicFile output(path);
    QFile f(output.WritePath());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(path, f.errorString()));
    const QByteArray text = (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
    if (f.write(text) != text.size() || !f.flush())
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(path, f.errorString()));
    f.close();
    output.Commit();
}

} // namespace vorna
