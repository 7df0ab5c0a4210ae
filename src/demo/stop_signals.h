// The signals that end the demo's run as Esc does: SIGINT, SIGTERM and
// SIGHUP.  Their handler only records the signal; the frame loop reads it
// after each frame, and the library is shut down in the usual order.
#pragma once

// Before the library starts: notes which of the signals the caller had
// ignored (nohup, a shell's background job).
void note_ignored_stop_signals();

// After allegro_init, whose own handlers would shut the library down
// inside the handler while the main thread is still drawing: installs the
// recording handler, and ignores again what was ignored at the start.
// Also gives SIGQUIT back its disposition from the start, so that it no
// longer runs the library's shutdown inside a handler either.
void install_stop_signal_handlers();

// The signal that asked the run to end, or 0.
int stop_signal();
