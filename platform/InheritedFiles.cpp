// SPDX-License-Identifier: GPL-3.0-or-later
#include "InheritedFiles.h"

#include <algorithm>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace quorlane {

void KeepOnlyStandardFilesOnExec()
{
    constexpr int kFirst = 3;
    if (::close_range(kFirst, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return;
    // Kernels before 5.11: each descriptor in turn, up to the process's limit.
    constexpr rlim_t kMostChecked = 1 << 16;
    rlimit limit = {};
    const rlim_t last = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? std::min(limit.rlim_cur, kMostChecked) : 1024;
    for (int fd = kFirst; static_cast<rlim_t>(fd) < last; ++fd) {
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC))
            ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}

} // namespace quorlane
