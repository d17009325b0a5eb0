// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RequestRecord.h"

#include <QString>

namespace quorlane {

// The request as a curl command for a POSIX shell, as browsers' tools copy
// one: its method, its address and the headers the pane set on it (the
// identity block where it was added, and the revalidation header), each
// word quoted so that the shell hands it to curl unchanged. The engine
// shows the pane neither a request's body nor the headers of its own
// (User-Agent, cookies): a request whose method may have carried a body
// says so in a comment at the end, rather than be sent without it unsaid.
QString CurlCommand(const RequestRecord &record);

// One word for a POSIX shell: as it is when it holds nothing the shell
// reads, else in single quotes (a single quote in it ends them, is escaped
// and opens them again).
QString ShellWord(const QString &word);

} // namespace quorlane
