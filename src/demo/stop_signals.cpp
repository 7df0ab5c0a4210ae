// Recording handlers for the signals that end the run.
#include "demo/stop_signals.h"

#include <pthread.h>

#include <csignal>

static const int stop_signals[] = {SIGINT, SIGTERM, SIGHUP};
static const int COUNT = sizeof stop_signals / sizeof stop_signals[0];

static bool ignored_at_start[COUNT];
static struct sigaction quit_at_start;
static sigset_t held;
static volatile sig_atomic_t received;

static void record_signal(int signo)
{
    received = signo;
}

void hold_stop_signals()
{
    sigemptyset(&held);
    for (int i = 0; i < COUNT; i++) {
        struct sigaction old;
        sigaction(stop_signals[i], nullptr, &old);
        ignored_at_start[i] = old.sa_handler == SIG_IGN;
        sigaddset(&held, stop_signals[i]);
    }
    sigaction(SIGQUIT, nullptr, &quit_at_start);
    sigaddset(&held, SIGQUIT);
    pthread_sigmask(SIG_BLOCK, &held, nullptr);
}

void install_stop_signal_handlers()
{
    struct sigaction action{};
    sigemptyset(&action.sa_mask);
    // SA_RESTART: a read or write interrupted by the signal goes on, as it
    // did before the signal.
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < COUNT; i++) {
        action.sa_handler = ignored_at_start[i] ? SIG_IGN : record_signal;
        sigaction(stop_signals[i], &action, nullptr);
    }
    sigaction(SIGQUIT, &quit_at_start, nullptr);
    pthread_sigmask(SIG_UNBLOCK, &held, nullptr);
}

int stop_signal()
{
    return received;
}
