// What the demo does when its X display goes away.
#pragma once

// Before allegro_init, which opens the X connection: when Xlib finds the
// connection broken, on whichever thread, the process writes one line on
// stderr and ends at once with status 1.  Xlib's own handler would call
// exit(), whose atexit handlers shut the library down on that thread while
// the main thread may still be drawing into the screen being freed.
// SIGPIPE is ignored from here on, so that a write to a closed connection
// reaches Xlib as an error rather than ending the process.
void end_quietly_when_display_closes();
