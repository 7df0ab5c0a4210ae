// The signals that end the demo's run as Esc does: SIGINT, SIGTERM and
// SIGHUP.  Their handler only records the signal; the frame loop reads it
// after each frame, and the library is shut down in the usual order.
#pragma once

// Before allegro_init: notes which of the signals the caller had ignored
// (nohup, a shell's background job) and blocks them, with SIGQUIT, until
// install_stop_signal_handlers.  allegro_init installs handlers of its own
// that shut the library down inside the handler, under the main thread's
// feet; blocked, a signal sent meanwhile waits for ours instead.  The
// library's thread, started inside allegro_init, keeps them blocked, so
// they all go to the main thread.
void hold_stop_signals();

// After allegro_init: installs the recording handler, ignores again what
// was ignored at the start, gives SIGQUIT back its disposition from the
// start, and unblocks them all.
void install_stop_signal_handlers();

// The signal that asked the run to end, or 0.
int stop_signal();
