// The demo's keys as both programs' --help list them, from the core's key
// table.
#pragma once

#include <cstdio>

// Which name of each key the list gives: the label the demo's --help and
// manual use ("keypad +"), or the name of the recorder's scripts
// ("PLUS_PAD").
enum key_naming { KEY_LABELS, KEY_SCRIPT_NAMES };

// One line per key that has a name of that kind (the keys of the live
// demo alone have no script name), in the table's order, indented by two spaces: its
// name, at least two spaces, what it does, and "(once per press)" for the
// keys that act only at the poll that first finds them down, e.g.
//   "  F4         the next view: lattice, exact, error (once per press)"
// The actions start in one column, two past the longest name, so that a
// reader (tests/docs) can split a line at its first run of two spaces.
// Every line is shorter than 80 columns.
void print_key_help(FILE *out, key_naming naming);
