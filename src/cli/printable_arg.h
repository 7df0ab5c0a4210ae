// Command-line arguments echoed in one-line error messages.
#pragma once

#include <string>

// The longest printable form, the ellipsis included.
enum { PRINTABLE_ARG_MAX = 60 };

// `arg` as it can be shown inside a one-line message: a backslash as \\,
// newline, carriage return and tab as \n, \r and \t, every other control
// character (C0, DEL and the C1 range), every invisible or line-breaking
// format character (the byte-order mark, zero-width and bidirectional
// characters, U+2028 and U+2029) and every byte that is not part of valid
// UTF-8 as \xNN, byte by byte; then, if the result is longer than PRINTABLE_ARG_MAX
// characters, its start followed by "...", never cutting an escape or a
// UTF-8 character in two.  Characters are counted as shown: a UTF-8
// character counts one, an escape as many as it has.
std::string printable_arg(const std::string &arg);
