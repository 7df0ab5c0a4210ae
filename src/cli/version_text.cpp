// The version text of both programs.
#include "cli/version_text.h"

#include "core/ext/extended.h"

const char *build_arithmetic()
{
    // Settled by the preprocessor, not at run time: a build with RAYLATTICE_EXT_SOFT answers
    // "soft" even where long double is the x87 format.
    return EXT_KIND;
}

void print_version_text(FILE *out, const char *program)
{
    fprintf(out, "%s %s\n", program, RAYLATTICE_VERSION);
    fputs("Copyright (C) 2026 the raylattice developers\n", out);
    fprintf(out, "extended: %s\n", build_arithmetic());
    // fputs adds no newline, so each line carries its own.
    fputs("License Expat (MIT): <https://opensource.org/license/mit>\n"
          "This is free software: you are free to change and redistribute it.\n"
          "There is NO WARRANTY, to the extent permitted by law.\n",
          out);
}
