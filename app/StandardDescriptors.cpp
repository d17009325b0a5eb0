// SPDX-License-Identifier: GPL-3.0-or-later
#include "StandardDescriptors.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace quorlane {

QString DescriptorWriteProblem(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0)
        return QStringLiteral("is closed");
    if ((flags & O_ACCMODE) == O_RDONLY)
        return QStringLiteral("is open for reading only");
    return {};
}

void FillClosedStandardDescriptors()
{
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        // The lowest free number: the one that is closed.
        const int filler = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (filler >= 0 && filler != fd)
            ::close(filler);
    }
}

} // namespace quorlane
