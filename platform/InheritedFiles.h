// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quorlane {

// For a program the process starts: run in the child between fork and exec,
// it marks every open file but standard input, output and error to close on
// exec. The process holds files it never meant to pass on (the browser
// engine's sockets and a download being written are not all opened
// close-on-exec), and the program started would keep them open for as long
// as it runs. Only async-signal-safe calls.
void KeepOnlyStandardFilesOnExec();

} // namespace quorlane
