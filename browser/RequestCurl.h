// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RequestRecord.h"

#include <QString>

namespace quorlane {

// The request as a curl command for a POSIX shell, as browsers' tools copy
// one: its method, its address and the headers the pane set on it (the
// identity block where it was added, and the revalidation header), each
// word quoted so that the shell hands it to curl unchanged. The command and
// nothing else: a comment after it would be words for curl in shells that
// read no comments where a user types (zsh as it is set up by default).
// The engine shows the pane neither a request's body nor the headers of its
// own (User-Agent, cookies).
QString CurlCommand(const RequestRecord &record);

// The request's method may have carried a body, which the engine never
// shows the pane: the command sends none, and whoever copies it must be told.
bool BodyMissingFromCommand(const RequestRecord &record);

// One word for a shell (POSIX shells, zsh and fish alike): as it is when it
// holds nothing a shell reads, else in single quotes; a single quote or a
// backslash in it (which fish reads even inside them) stands outside them,
// escaped with a backslash.
QString ShellWord(const QString &word);

} // namespace quorlane
