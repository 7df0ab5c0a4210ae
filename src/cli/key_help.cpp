// The key list of --help.
#include "cli/key_help.h"

#include "core/keys.h"

void print_key_help(FILE *out)
{
    for (const key_info &k : key_table)
        fprintf(out, "  %-11s%s%s\n", k.label, k.action, k.once_per_press ? " (once per press)" : "");
}
