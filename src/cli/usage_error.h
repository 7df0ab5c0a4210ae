// The one convention of both programs' command lines: a bad command line
// is one line on stderr that ends in " (see --help)" and exit status 2;
// a run that fails for any other reason (a file it cannot write, a display
// it cannot open) is one line without the pointer and exit status 1.
#pragma once

#include <string>

enum { EXIT_RUN_FAILED = 1, EXIT_USAGE = 2 };

// The message of a bad command line: `problem` pointing to --help.
std::string usage_error(const std::string &problem);
