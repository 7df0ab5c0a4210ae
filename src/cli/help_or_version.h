// --help and --version come before everything else on either program's
// command line: they answer whatever else is there, even options that
// would be refused, so that the way to the usage is never blocked.
#pragma once

#include <getopt.h>

enum cli_request { ASKS_NOTHING, ASKS_HELP, ASKS_VERSION };

// Reads argv as the parse proper will, with getopt_long and the same
// tables, so that an option's value ("--keys --help") is never taken for
// one of them and an abbreviation ("--vers") is; `kind` tells what each of
// getopt_long's codes asks for.  The first of --help and --version wins.
// argv itself is left as it was.
cli_request help_or_version(int argc, char *const *argv, const char *short_options, const option *long_options,
                            cli_request (*kind)(int code));
