// SPDX-License-Identifier: GPL-3.0-or-later
#include "EndOnSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace quorlane {
namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

// A signal handler can reach nothing but a global: the pipe's write end. The
// handler only writes a byte; the event loop does the rest.
volatile sig_atomic_t signalPipe = -1;

extern "C" void NoteSignal(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe, &byte, 1);
    errno = savedErrno;
}

sigset_t EndingSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int number : kEndingSignals)
        sigaddset(&set, number);
    return set;
}

} // namespace

void HoldEndingSignals()
{
    const sigset_t ending = EndingSignals();
    ::pthread_sigmask(SIG_BLOCK, &ending, nullptr);
}

EndOnSignals::EndOnSignals(std::function<void()> end)
    : end_(std::move(end))
{
    const sigset_t ending = EndingSignals();
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::pthread_sigmask(SIG_UNBLOCK, &ending, nullptr); // they end the program as they would have
        return;
    }
    signalPipe = pipe_[1];
    notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &EndOnSignals::Take);
    struct sigaction action = {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : kEndingSignals)
        ::sigaction(number, &action, nullptr);
    ::pthread_sigmask(SIG_UNBLOCK, &ending, nullptr);
}

EndOnSignals::~EndOnSignals()
{
    if (pipe_[0] < 0)
        return;
    // The program is ending already, within its shut-down deadline: a
    // signal that comes now changes nothing, not even the exit code.
    for (const int number : kEndingSignals)
        std::signal(number, SIG_IGN);
    signalPipe = -1;
    delete notifier_;
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

void EndOnSignals::Take()
{
    char bytes[16];
    while (::read(pipe_[0], bytes, sizeof bytes) > 0) {
    }
    end_();
}

} // namespace quorlane
