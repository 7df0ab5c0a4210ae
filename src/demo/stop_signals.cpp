// Recording handlers for the signals that end the run.
#include "stop_signals.h"

#include <csignal>

static const int stop_signals[] = {SIGINT, SIGTERM, SIGHUP};
static const int COUNT = sizeof stop_signals / sizeof stop_signals[0];

static bool ignored_at_start[COUNT];
static struct sigaction quit_at_start;
static volatile sig_atomic_t received;

static void record_signal(int signo)
{
    received = signo;
}

void note_ignored_stop_signals()
{
    for (int i = 0; i < COUNT; i++) {
        struct sigaction old;
        sigaction(stop_signals[i], nullptr, &old);
        ignored_at_start[i] = old.sa_handler == SIG_IGN;
    }
    sigaction(SIGQUIT, nullptr, &quit_at_start);
}

void install_stop_signal_handlers()
{
    struct sigaction action{};
    sigemptyset(&action.sa_mask);
    // SA_RESTART: a read or write of the library's X connection interrupted
    // by the signal goes on, as it did before the signal.
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < COUNT; i++) {
        action.sa_handler = ignored_at_start[i] ? SIG_IGN : record_signal;
        sigaction(stop_signals[i], &action, nullptr);
    }
    sigaction(SIGQUIT, &quit_at_start, nullptr);
}

int stop_signal()
{
    return received;
}
