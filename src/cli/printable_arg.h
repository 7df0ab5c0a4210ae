// Command-line arguments echoed in one-line error messages.
#pragma once

#include <string>

// The longest printable form, the ellipsis included.
enum { PRINTABLE_ARG_MAX = 60 };

// `arg` as it can be shown inside a one-line message: a backslash as \\,
// newline, carriage return and tab as \n, \r and \t, every other control
// character (C0, DEL and the C1 range) and every byte that is not part of
// valid UTF-8 as \xNN; then, if the result is longer than PRINTABLE_ARG_MAX
// characters, its start followed by "...", never cutting an escape or a
// UTF-8 character in two.  Characters are counted as shown: a UTF-8
// character counts one, an escape as many as it has.
std::string printable_arg(const std::string &arg);
