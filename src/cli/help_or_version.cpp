// Finding --help and --version before the parse proper.
#include "cli/help_or_version.h"

#include <vector>

cli_request help_or_version(int argc, char *const *argv, const char *short_options, const option *long_options,
                            cli_request (*kind)(int code))
{
    // getopt_long permutes what it reads: a copy, so that the parse proper
    // sees argv as it came.
    std::vector<char *> copy(argv, argv + argc);
    copy.push_back(nullptr);
    // optind 0 starts glibc's getopt afresh; opterr 0 keeps it quiet about
    // the faults the parse proper reports.
    optind = 0;
    opterr = 0;
    cli_request request = ASKS_NOTHING;
    int code;
    while (request == ASKS_NOTHING && (code = getopt_long(argc, copy.data(), short_options, long_options, nullptr)) != -1)
        request = kind(code);
    optind = 0;
    return request;
}
