// The version text of both programs.
#include "cli/version_text.h"

const char *build_arithmetic()
{
    return "x87";
}

void print_version_text(FILE *out, const char *program)
{
    fprintf(out, "%s %s\n", program, RAYLATTICE_VERSION);
    fputs("Copyright (C) 2026 the raylattice developers\n", out);
    // The third line, "extended: " and build_arithmetic(), comes here
    // with the build of the software float.
    fputs("License Expat (MIT): <https://opensource.org/license/mit>\n"
          "This is free software: you are free to change and redistribute it.\n"
          "There is NO WARRANTY, to the extent permitted by law.\n",
          out);
}
