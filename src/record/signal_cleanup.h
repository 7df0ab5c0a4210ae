// Temporary output files removed when a signal ends the recorder.
#pragma once

// Every signal whose default action ends the process and that comes from
// outside the program (HUP, INT, QUIT, TERM, PIPE, ALRM, USR1, USR2, XCPU,
// XFSZ, VTALRM, PROF, POLL, PWR, STKFLT and the real-time signals) removes
// the noted temporary files and then ends the process by that signal, as
// if there were no handler.  A signal ignored when the program started
// stays ignored.  SIGXFSZ raised by the kernel for a write past the file
// size limit is not fatal here: the write fails with EFBIG and the
// recorder reports it like any other write error.
void remove_temp_files_on_signal();

// The temporary files a signal removes, at most MAX_TEMP_FILES at once.
enum { MAX_TEMP_FILES = 2 };
void note_temp_file(const char *path);
void forget_temp_file(const char *path);

// Holds the fatal signals off while a temporary file is created and noted,
// or given its name and forgotten, so that none is left between the two.
void hold_signals();
void release_signals();
