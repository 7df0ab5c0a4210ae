// What --version prints, the same for both programs.
#pragma once

#include <cstdio>

// The arithmetic of this build's extended-precision casts: "x87", the
// 80-bit long double of the x87 unit, or "soft", soft_ext in integers.
const char *build_arithmetic();

// "PROGRAM VERSION" and the copyright and licence lines, in the GNU form.
void print_version_text(FILE *out, const char *program);
