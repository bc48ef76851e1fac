/*
 * Finds the running executable's path, from the process's own module on Windows or the
 * /proc/self/exe link elsewhere, and takes its folder from that path.
 */
#include "platform/app/program_folder.h"

#include <QFileInfo>

#if defined(_WIN32)
#  include <windows.h>
#endif

namespace vorna {

QString ProgramPath()
{
#if defined(_WIN32)
    wchar_t buffer[32768];
    const DWORD n = GetModuleFileNameW(nullptr, buffer, DWORD(std::size(buffer)));
    return QFileInfo(QString::fromWCharArray(buffer, int(n))).absoluteFilePath();
#else
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
#endif
}

QString ProgramFolder() { return QFileInfo(ProgramPath()).absolutePath(); }

} // namespace vorna
