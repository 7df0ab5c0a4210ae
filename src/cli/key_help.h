// The demo's keys as both programs' --help list them, from the core's key
// table.
#pragma once

#include <cstdio>

// One line per key, in the table's order, indented by two spaces: its
// label, what it does, and "(once per press)" for the keys that act only
// at the poll that first finds them down, e.g.
//   "  F4         the next view: lattice, exact, error (once per press)"
// Every line is shorter than 80 columns.
void print_key_help(FILE *out);
