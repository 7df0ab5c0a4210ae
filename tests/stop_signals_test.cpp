// The stop signals' start-up sequence in this process, with a stand-in for
// the library's handlers: a signal sent while the library starts waits for
// the demo's handler, an ignored one stays ignored, SIGQUIT gets its old
// disposition back.
#include <gtest/gtest.h>

#include <pthread.h>

#include <csignal>

#include "demo/stop_signals.h"

namespace {

volatile sig_atomic_t library_handler_ran;

void library_handler(int)
{
    library_handler_ran = 1;
}

sighandler_t disposition(int signo)
{
    struct sigaction current;
    sigaction(signo, nullptr, &current);
    return current.sa_handler;
}

bool blocked(int signo)
{
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, signo);
}

TEST(StopSignals, HeldThroughStartUpThenRecorded)
{
    const int all[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    for (int signo : all)
        signal(signo, SIG_DFL);
    // As under nohup.
    signal(SIGHUP, SIG_IGN);

    hold_stop_signals();
    for (int signo : all)
        EXPECT_TRUE(blocked(signo)) << "signal " << signo << " not held";

    // What allegro_init does: its own handlers over every one of them.
    for (int signo : all)
        signal(signo, library_handler);
    raise(SIGTERM);
    EXPECT_EQ(library_handler_ran, 0) << "a held signal reached the library's handler";
    EXPECT_EQ(stop_signal(), 0);

    install_stop_signal_handlers();
    EXPECT_EQ(library_handler_ran, 0) << "the pending signal went to the library's handler";
    EXPECT_EQ(stop_signal(), SIGTERM);
    EXPECT_EQ(disposition(SIGHUP), SIG_IGN) << "SIGHUP was ignored at the start";
    EXPECT_EQ(disposition(SIGQUIT), SIG_DFL) << "SIGQUIT kept the library's handler";
    EXPECT_NE(disposition(SIGINT), library_handler);
    for (int signo : all)
        EXPECT_FALSE(blocked(signo)) << "signal " << signo << " still held";

    for (int signo : all)
        signal(signo, SIG_DFL);
}

}  // namespace
