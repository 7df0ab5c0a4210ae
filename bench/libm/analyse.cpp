// The comparison of the platforms' results (native x86-64 only: it
// follows each result to its decision in the demo's x87 arithmetic and
// takes its reference from libquadmath).
//
//   analyse merge PAIRS OUT IN...   sorted, deduplicated union of argument
//                                   files (PAIRS 1 for atan2's y, x pairs)
//   analyse report DIR              the tables, from DIR/SITE.args and
//                                   DIR/SITE.{x86,x86nofma,arm,wasm}
//   analyse diff A B RECORD         4-byte words and RECORD-word records in
//                                   which two probe_run outputs differ
#include <quadmath.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

typedef long double ext;

// A file of raw 8-byte or 4-byte words.
template <class Word>
static std::vector<Word> read_all(const std::string &path)
{
    std::vector<Word> v;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) {
        std::perror(path.c_str());
        std::exit(1);
    }
    Word buffer[8192];
    size_t n;
    while ((n = std::fread(buffer, sizeof(Word), 8192, f)) > 0)
        v.insert(v.end(), buffer, buffer + n);
    std::fclose(f);
    return v;
}

static std::vector<uint64_t> read_words(const std::string &path) { return read_all<uint64_t>(path); }

static double as_double(uint64_t b)
{
    double d;
    std::memcpy(&d, &b, 8);
    return d;
}

static int merge(int pairs, const char *out, int count, char **in)
{
    const size_t w = pairs ? 2 : 1;
    std::vector<std::pair<uint64_t, uint64_t>> records;
    for (int i = 0; i < count; i++) {
        const std::vector<uint64_t> v = read_words(in[i]);
        for (size_t j = 0; j + w <= v.size(); j += w)
            records.emplace_back(v[j], pairs ? v[j + 1] : 0);
    }
    // The order of libm_probe.cpp's tables: y's bits, then x's.
    std::sort(records.begin(), records.end());
    records.erase(std::unique(records.begin(), records.end()), records.end());
    FILE *f = std::fopen(out, "wb");
    for (const auto &r : records) {
        std::fwrite(&r.first, 8, 1, f);
        if (pairs)
            std::fwrite(&r.second, 8, 1, f);
    }
    return std::fclose(f) == 0 ? 0 : 1;
}

// The distance between two doubles of one sign in ulps (their ordinal
// difference).
static int64_t ulps_apart(double a, double b)
{
    auto ordinal = [](double d) {
        int64_t i;
        std::memcpy(&i, &d, 8);
        return i < 0 ? INT64_MIN - i : i;
    };
    const int64_t d = ordinal(a) - ordinal(b);
    return d < 0 ? -d : d;
}

static double ulp(double d) { return d == 0 ? 0x1p-1074 : std::ldexp(1.0, std::ilogb(d) - 52); }

static double reference(const std::string &f, double y, double x)
{
    const __float128 q = y;
    if (f == "sin")
        return (double)sinq(q);
    if (f == "cos")
        return (double)cosq(q);
    if (f == "sqrt")
        return (double)sqrtq(q);
    if (f == "asin")
        return (double)asinq(q);
    return (double)atan2q(q, (__float128)x);
}

// Where a site's result meets the truncation or rounding that stores it:
// value is the demo's own quantity for result r, boundary_gap its distance
// from the nearest value where the stored number changes, scale the
// change of value per unit of r.
struct decision {
    ext value;
    ext boundary_gap;
    ext scale;
};

// |x| truncated toward zero changes at the integers from 1 up (the
// casters store trunc |angle| and trunc of the latitude, whose 0 spans
// (-1, 1)).
static ext integer_gap(ext v)
{
    const ext a = fabsl(v);
    ext k = roundl(a);
    if (k < 1)
        k = 1;
    return fabsl(a - k);
}

// A double rounded to float changes at the midpoints between floats.
static ext float_gap(double r)
{
    const float f = (float)r;
    const double up = ((double)f + (double)std::nextafterf(f, INFINITY)) / 2;
    const double down = ((double)f + (double)std::nextafterf(f, -INFINITY)) / 2;
    return std::min(fabsl((ext)r - up), fabsl((ext)r - down));
}

static decision decide(const std::string &site, double r)
{
    if (site == "tunnel_atan2" || site == "sphere_atan2") {
        // tunnel.cpp and sphere.cpp: theta * 256 / pi in extended.
        const ext angle = (ext)r * 256 / 3.141592653589793;
        return decision{truncl(fabsl(angle)), integer_gap(angle), fabsl((ext)256 / 3.141592653589793)};
    }
    if (site == "sphere_asin") {
        const ext latitude = 128 * (ext)r + 128;
        return decision{truncl(latitude), integer_gap(latitude), 128};
    }
    // sqrt and the view matrix's sin and cos are rounded to float at once;
    // the camera path's are judged by the substituted run (run.sh).
    return decision{(ext)(float)r, float_gap(r), 1};
}

// The native results first; then the others, each compared with it.
static const int PLATFORMS = 4;
static const char *const platforms[PLATFORMS] = {"x86", "x86nofma", "arm", "wasm"};
static const char *const platform_names[PLATFORMS] = {"x86-64 glibc", "x86-64 glibc, no FMA", "aarch64 glibc",
                                                      "wasi-libc"};

static void report_site(const std::string &dir, const std::string &site, const std::string &f)
{
    const bool pairs = f == "atan2";
    // cam_x and cam_y sum two results each: run.sh's substituted and
    // amplified runs judge them.
    const bool camera_path = site.compare(0, 5, "path_") == 0;
    const std::vector<uint64_t> args = read_words(dir + "/" + site + ".args");
    const size_t n = args.size() / (pairs ? 2 : 1);
    std::vector<uint64_t> res[PLATFORMS];
    for (int p = 0; p < PLATFORMS; p++) {
        res[p] = read_words(dir + "/" + site + "." + platforms[p]);
        if (res[p].size() != n) {
            std::fprintf(stderr, "analyse: %s.%s has %zu results for %zu arguments\n", site.c_str(), platforms[p],
                         res[p].size(), n);
            std::exit(1);
        }
    }
    long differ[PLATFORMS] = {}, one_ulp[PLATFORMS] = {}, more_ulps[PLATFORMS] = {}, changed[PLATFORMS] = {},
         wrong[PLATFORMS] = {};
    long near_decision = 0, near_wrong = 0, sincos_mismatch = 0;
    double nearest[PLATFORMS] = {INFINITY, INFINITY, INFINITY, INFINITY};
    for (size_t i = 0; i < n; i++) {
        const double y = as_double(args[i * (pairs ? 2 : 1)]), x = pairs ? as_double(args[i * 2 + 1]) : 0;
        const double cr = reference(f, y, x);
        const double native = as_double(res[0][i]);
        const decision d0 = decide(site, native);
        // The gap from the nearest decision, in ulps of the libm result.
        const double gap = (double)(d0.boundary_gap / d0.scale / ulp(native));
        if (gap <= 4 && !camera_path) {
            near_decision++;
            near_wrong += native != cr;
        }
        if (f == "sin" || f == "cos") {
            // make_view_matrix's pairs may be compiled into sincos calls.
            double s, c;
            sincos(y, &s, &c);
            sincos_mismatch += (f == "sin" ? s : c) != native;
        }
        for (int p = 0; p < PLATFORMS; p++) {
            const double r = as_double(res[p][i]);
            wrong[p] += r != cr && !(std::isnan(r) && std::isnan(cr));
            if (r == native || (std::isnan(r) && std::isnan(native)))
                continue;
            differ[p]++;
            (ulps_apart(r, native) == 1 ? one_ulp : more_ulps)[p]++;
            changed[p] += decide(site, r).value != d0.value;
            nearest[p] = std::min(nearest[p], gap);
        }
    }
    for (int p = 0; p < PLATFORMS; p++) {
        char near[32] = "-", chg[32] = "*";
        if (differ[p])
            std::snprintf(near, sizeof near, "%.3g", nearest[p]);
        if (camera_path)
            std::snprintf(near, sizeof near, "*");
        else
            std::snprintf(chg, sizeof chg, "%ld", changed[p]);
        std::printf("| %s | %s | %s | %zu | %ld | %.3f %% | %ld | %ld | %s | %s | %ld |", site.c_str(), f.c_str(),
                    platform_names[p], n, differ[p], 100.0 * differ[p] / n, one_ulp[p], more_ulps[p], chg, near,
                    wrong[p]);
        if (p == 0 && camera_path)
            std::printf(" * | * |");
        else if (p == 0)
            std::printf(" %ld | %ld |", near_decision, near_wrong);
        else
            std::printf(" | |");
        std::printf("\n");
    }
    if (sincos_mismatch)
        std::printf("(%s: sincos differs from %s on %ld arguments)\n", site.c_str(), f.c_str(), sincos_mismatch);
}

static int report(const std::string &dir)
{
    static const char *const sites[][2] = {{"path_sin", "sin"},          {"path_cos", "cos"},
                                           {"matrix_sin", "sin"},        {"matrix_cos", "cos"},
                                           {"normalize_sqrt", "sqrt"},   {"root_sqrt", "sqrt"},
                                           {"tunnel_atan2", "atan2"},    {"sphere_atan2", "atan2"},
                                           {"sphere_asin", "asin"}};
    std::printf("| site | fn | platform | args | differ | share | 1 ulp | more | chg | nearest | not CR | "
                "near | near, not CR |\n|---|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (const auto &s : sites)
        report_site(dir, s[0], s[1]);
    std::printf("\ndiffer: results unlike x86-64 glibc's (on a CPU with FMA), by 1 ulp or more; chg: those that\n"
                "change the stored value (the float, or the truncated coordinate); nearest: the differing result\n"
                "nearest to such a change, how far from it in ulps of the result; not CR: results other than the\n"
                "correctly rounded one (libquadmath's, rounded); near: arguments whose native result lies within\n"
                "4 ulps of a change, and how many of those x86-64 glibc rounds wrongly; *: judged by the\n"
                "substituted and amplified runs below.\n");
    return 0;
}

static int diff(const char *a, const char *b, long record_words)
{
    const std::vector<uint32_t> wa = read_all<uint32_t>(a), wb = read_all<uint32_t>(b);
    if (wa.size() != wb.size()) {
        std::printf("sizes differ: %zu and %zu words\n", wa.size(), wb.size());
        return 1;
    }
    const size_t words = wa.size();
    long words_differ = 0, records_differ = 0;
    for (size_t r = 0; r * record_words < words; r++) {
        long here = 0;
        for (size_t i = r * record_words; i < std::min(words, (r + 1) * record_words); i++)
            here += wa[i] != wb[i];
        words_differ += here;
        records_differ += here > 0;
    }
    std::printf("%ld of %zu words and %ld of %zu records differ\n", words_differ, words, records_differ,
                (words + record_words - 1) / record_words);
    return 0;
}

int main(int argc, char **argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "merge" && argc >= 4)
        return merge(std::atoi(argv[2]), argv[3], argc - 4, argv + 4);
    if (mode == "report" && argc == 3)
        return report(argv[2]);
    if (mode == "diff" && argc == 5)
        return diff(argv[2], argv[3], std::atol(argv[4]));
    std::fprintf(stderr, "usage: analyse merge PAIRS OUT IN... | report DIR | diff A B RECORD\n");
    return 2;
}
