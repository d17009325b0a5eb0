// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorlane {

// What the command line asks of a run. Every value has been checked; what is
// not given leaves the window as it starts without arguments.
struct StartOptions {
    std::optional<QString> xid;        // 12 upper-case hex digits
    std::optional<QString> language;   // one of the language list's tags, as the list spells it
    std::optional<QSize> pane;         // the pane's size in the handset's (CSS) pixels
    std::optional<quint16> debuggingPort;
    std::optional<QString> address;    // as typed into the address box
};

struct CommandLine {
    enum class Action { Run, ShowHelp, ShowVersion, Refuse };
    Action action = Action::Run;
    StartOptions options;
    // The help or version text for stdout, or the one line that says why the
    // arguments are refused, for stderr.
    QString text;
};

inline constexpr int kExitBadArguments = 2;

// Reads the program's arguments (the program's name first) with Qt's parser.
// Anything not the program's own, the engine's switches and Qt's among them,
// is refused, so that nothing on the command line changes the engine unnoticed.
CommandLine ParseCommandLine(const QStringList &arguments);

// The arguments as the C run time hands them over, in the locale's encoding.
QStringList ArgumentsFromMain(int argc, const char *const *argv);

} // namespace quorlane
