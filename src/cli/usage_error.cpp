// The message of a bad command line.
#include "cli/usage_error.h"

std::string usage_error(const std::string &problem)
{
    return problem + " (see --help)";
}
