// Fatal signals: remove the temporary files, then die of the signal.
#include "record/signal_cleanup.h"

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

// Where the handler can reach them: fixed arrays, no allocation.
static char temp_paths[MAX_TEMP_FILES][PATH_MAX];
static sigset_t fatal_signals;

// SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV and SIGSYS are left
// alone: they mean a fault in the program itself, and the core dump and
// the sanitizers want them as they are.  An unnamed temporary file goes
// with the process whatever ends it; a named one (temp_file.h) they leave
// behind stays for its owner to remove.
static const int named_signals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGPIPE,
                                    SIGALRM, SIGUSR1,   SIGUSR2, SIGXCPU, SIGXFSZ,
                                    SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR,  SIGSTKFLT};

void note_temp_file(const char *path)
{
    for (char *slot : temp_paths)
        if (!slot[0]) {
            snprintf(slot, PATH_MAX, "%s", path);
            return;
        }
}

void forget_temp_file(const char *path)
{
    for (char *slot : temp_paths)
        if (strcmp(slot, path) == 0)
            slot[0] = 0;
}

// The kernel sends SIGXFSZ to the writer itself, as from its own pid;
// `kill` from anywhere else is a request to end.
static bool file_size_limit(int signal_number, const siginfo_t *info)
{
    return signal_number == SIGXFSZ && info->si_code == SI_USER && info->si_pid == getpid();
}

static void on_fatal_signal(int signal_number, siginfo_t *info, void *)
{
    if (file_size_limit(signal_number, info))
        return;
    for (char *slot : temp_paths)
        if (slot[0])
            unlink(slot);
    // Ended by the signal as if there were no handler: it is blocked while
    // the handler runs, so it arrives as soon as it is unblocked.
    struct sigaction default_action;
    memset(&default_action, 0, sizeof default_action);
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(signal_number, &default_action, nullptr);
    raise(signal_number);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
}

static void catch_unless_ignored(int signal_number)
{
    struct sigaction old;
    if (sigaction(signal_number, nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
        return;
    sigaddset(&fatal_signals, signal_number);
}

void remove_temp_files_on_signal()
{
    sigemptyset(&fatal_signals);
    for (int signal_number : named_signals)
        catch_unless_ignored(signal_number);
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; signal_number++)
        catch_unless_ignored(signal_number);
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_sigaction = on_fatal_signal;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    // One cleanup at a time: every fatal signal waits while one is handled.
    action.sa_mask = fatal_signals;
    for (int signal_number = 1; signal_number < NSIG; signal_number++)
        if (sigismember(&fatal_signals, signal_number) == 1)
            sigaction(signal_number, &action, nullptr);
}

void hold_signals()
{
    sigprocmask(SIG_BLOCK, &fatal_signals, nullptr);
}

void release_signals()
{
    sigprocmask(SIG_UNBLOCK, &fatal_signals, nullptr);
}
