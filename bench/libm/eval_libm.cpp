// One libm function over a file of arguments, for comparing platforms:
//   eval_libm FUNCTION ARGS RESULTS
// FUNCTION is sin, cos, sqrt, asin or atan2; ARGS holds raw little-endian
// doubles (pairs y, x for atan2), RESULTS gets one double per argument.
// Built natively, for aarch64 (run under qemu) and for wasm32-wasi (run
// under node); run.sh builds and runs all three.
#include <cmath>
#include <cstdio>
#include <cstring>

static double apply(const char *f, const double *a)
{
    if (!std::strcmp(f, "sin"))
        return sin(a[0]);
    if (!std::strcmp(f, "cos"))
        return cos(a[0]);
    if (!std::strcmp(f, "sqrt"))
        return sqrt(a[0]);
    if (!std::strcmp(f, "asin"))
        return asin(a[0]);
    return atan2(a[0], a[1]);
}

int main(int argc, char **argv)
{
    static const char *const known[] = {"sin", "cos", "sqrt", "asin", "atan2"};
    bool ok = argc == 4;
    for (int i = 0; ok && i < 5; i++)
        if (!std::strcmp(argv[1], known[i]))
            break;
        else if (i == 4)
            ok = false;
    if (!ok) {
        std::fprintf(stderr, "usage: eval_libm sin|cos|sqrt|asin|atan2 ARGS RESULTS\n");
        return 2;
    }
    FILE *in = std::fopen(argv[2], "rb"), *out = std::fopen(argv[3], "wb");
    if (!in || !out) {
        std::perror("eval_libm");
        return 1;
    }
    const int arity = std::strcmp(argv[1], "atan2") ? 1 : 2;
    double a[2];
    while (std::fread(a, sizeof(double), arity, in) == (size_t)arity) {
        // Through a volatile: no constant folding or vectorised variant.
        volatile double r = apply(argv[1], a);
        const double v = r;
        if (std::fwrite(&v, sizeof v, 1, out) != 1) {
            std::perror("eval_libm");
            return 1;
        }
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
