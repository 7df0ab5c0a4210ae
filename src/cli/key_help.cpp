// The key list of --help.
#include "cli/key_help.h"

#include <algorithm>
#include <cstring>

#include "core/keys.h"

static const char *key_name(const key_info &k, key_naming naming)
{
    return naming == KEY_SCRIPT_NAMES ? k.script_name : k.label;
}

void print_key_help(FILE *out, key_naming naming)
{
    // The keys of the live demo alone have no script name.
    int width = 0;
    for (const key_info &k : key_table)
        if (key_name(k, naming))
            width = std::max(width, (int)strlen(key_name(k, naming)));
    for (const key_info &k : key_table)
        if (key_name(k, naming))
            fprintf(out, "  %-*s%s%s\n", width + 2, key_name(k, naming), k.action,
                    k.once_per_press ? " (once per press)" : "");
}
