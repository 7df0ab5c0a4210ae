// The tables both programs' command lines are made from, one entry a line
// with tab-separated fields, for check_docs.py to hold the usage texts,
// the manual pages and the pages under docs/ to:
//   key <script name, empty for a key of the live demo alone> <label> <action>
//       <0, or 1 for once per press>
//   demo-option --fps
//   record-option --frames
#include <cstdio>

#include "core/keys.h"
#include "demo/demo_options.h"
#include "record/record_options.h"

int main()
{
    for (const key_info &k : key_table)
        printf("key\t%s\t%s\t%s\t%d\n", k.script_name ? k.script_name : "", k.label, k.action,
               k.once_per_press ? 1 : 0);
    for (int i = 0; demo_option_name(i); i++)
        printf("demo-option\t--%s\n", demo_option_name(i));
    for (int i = 0; record_option_name(i); i++)
        printf("record-option\t%s\n", record_option_name(i));
    return fflush(stdout) == 0 ? 0 : 1;
}
