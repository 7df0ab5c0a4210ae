// The Xlib I/O error handler of the demo.
#include "demo/display_loss.h"

#include <X11/Xlib.h>
#include <csignal>
#include <unistd.h>

#include <atomic>

static std::atomic_flag noticed = ATOMIC_FLAG_INIT;

// Only async-signal-safe calls: another thread may be anywhere, holding
// any lock.  The first thread to get here writes the line and ends the
// process; a second one waits for that rather than end it before the line
// is out.
static int on_connection_lost(Display *)
{
    static const char line[] = "raylattice: the X display closed the connection\n";
    if (noticed.test_and_set()) {
        for (;;)
            pause();
    }
    ssize_t written = write(STDERR_FILENO, line, sizeof line - 1);
    (void)written;
    _exit(1);
}

void end_quietly_when_display_closes()
{
    // A write to a server that has gone would otherwise end the process by
    // SIGPIPE, on whichever thread wrote, before Xlib sees the error:
    // ignored, the write fails and Xlib calls the handler.
    std::signal(SIGPIPE, SIG_IGN);
    XSetIOErrorHandler(on_connection_lost);
}
