// The wrappers of libm_probe.h: record, or substitute from a table.
#include "core/libm_probe.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

// Answers each site's math call from the native libm or from a loaded table, and can log the
// argument bits on the way. Both probe1 and probe2 go through call, which builds a bit-exact key,
// logs it, then looks it up. The tables and the substituting switch are set by probe_load_table,
// so it has to run before the calls it should affect. The logged sets and the miss count grow
// until probe_finish writes the sets in the same order the table search relies on.
const char *const site_names[SITES] = {"path_sin",      "path_cos",  "matrix_sin",   "matrix_cos", "normalize_sqrt",
                                       "root_sqrt",     "tunnel_atan2", "sphere_atan2", "sphere_asin"};
const char *const site_functions[SITES] = {"sin", "cos", "sin", "cos", "sqrt", "sqrt", "atan2", "atan2", "asin"};

bool probe_logging;

namespace {

// An argument as raw bits, so 0.0 and -0.0 stay distinct and a NaN can equal itself. The order is
// that of unsigned integers, which puts negative doubles after the positive ones.
struct arg_pair {
    uint64_t y, x;
    bool operator==(const arg_pair &o) const { return y == o.y && x == o.x; }
    bool operator<(const arg_pair &o) const { return y != o.y ? y < o.y : x < o.x; }
};
struct pair_hash {
    size_t operator()(const arg_pair &p) const { return std::hash<uint64_t>()(p.y * 0x9E3779B97F4A7C15ull ^ p.x); }
};

uint64_t bits(double d)
{
    uint64_t b;
    std::memcpy(&b, &d, 8);
    return b;
}

std::unordered_set<arg_pair, pair_hash> logged[SITES];

// One platform's results, sorted by argument.
struct table {
    std::vector<arg_pair> args;
    std::vector<double> results;
};
table tables[SITES];
bool substituting;
// Counts failed look-ups only while probe_logging is true.
long misses;

double native(int site, double y, double x)
{
    const char *f = site_functions[site];
    if (!std::strcmp(f, "sin"))
        return sin(y);
    if (!std::strcmp(f, "cos"))
        return cos(y);
    if (!std::strcmp(f, "sqrt"))
        return sqrt(y);
    if (!std::strcmp(f, "asin"))
        return asin(y);
    return atan2(y, x);
}

std::vector<char> read_all(const std::string &path)
{
    std::vector<char> data;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return data;
    char buffer[1 << 16];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        data.insert(data.end(), buffer, buffer + n);
    std::fclose(f);
    return data;
}

// LIBM_AMPLIFY="SITE,SITE*K" multiplies those sites' differences from
// the native results by K (in ulps): how far a difference is from
// changing anything the frames store.
int64_t amplify_factor[SITES];

// Maps doubles to integers so that neighbouring values differ by 1, across zero too: the smallest
// positive double gives 1, both zeros give 0 and the smallest negative gives -1.
int64_t ordinal(double d)
{
    int64_t i;
    std::memcpy(&i, &d, 8);
    return i < 0 ? INT64_MIN - i : i;
}

// Inverse of ordinal, except that 0 always comes back as +0.0.
double from_ordinal(int64_t i)
{
    if (i < 0)
        i = INT64_MIN - i;
    double d;
    std::memcpy(&d, &i, 8);
    return d;
}

void parse_amplify()
{
    const char *setting = std::getenv("LIBM_AMPLIFY");
    if (!setting)
        return;
    const char *star = std::strchr(setting, '*');
    const std::string list(setting, star ? star - setting : std::strlen(setting));
    const int64_t k = star ? std::atoll(star + 1) : 1;
    // The added commas make only whole site names match: "path_sin,root_sqrt*8" is searched as
    // ",path_sin,root_sqrt," and gives both sites the factor 8. Without a star the factor is 1,
    // which leaves the table's results as they are.
    for (int s = 0; s < SITES; s++)
        if ((',' + list + ',').find(std::string(",") + site_names[s] + ",") != std::string::npos)
            amplify_factor[s] = k;
}

// A factor of 0 means the site is not amplified. With native ordinal 100, table ordinal 101 and
// factor 8, the result has ordinal 108.
double amplified(int site, double native_result, double other)
{
    if (!amplify_factor[site] || other == native_result)
        return other;
    const int64_t d = ordinal(other) - ordinal(native_result);
    return from_ordinal(ordinal(native_result) + d * amplify_factor[site]);
}

double call(int site, double y, double x)
{
    // The second letter tells atan2 from asin. One-argument sites keep x at 0, as probe_load_table
    // does, or their keys would not match.
    const arg_pair key{bits(y), site_functions[site][0] == 'a' && site_functions[site][1] == 't' ? bits(x) : 0};
    // The environment is read once, at the first call.
    static const bool recording = std::getenv("LIBM_LOG") != nullptr;
    if (probe_logging && recording)
        logged[site].insert(key);
    if (!substituting)
        return native(site, y, x);
    const table &t = tables[site];
    const auto it = std::lower_bound(t.args.begin(), t.args.end(), key);
    if (it == t.args.end() || !(*it == key)) {
        // Frames before the sampled ones were never logged.
        misses += probe_logging;
        return native(site, y, x);
    }
    return amplified(site, native(site, y, x), t.results[it - t.args.begin()]);
}

} // namespace

double probe1(int site, double x) { return call(site, x, 0); }
double probe2(int site, double y, double x) { return call(site, y, x); }

void probe_load_table()
{
    const char *dir = std::getenv("LIBM_TABLE");
    if (!dir)
        return;
    substituting = true;
    parse_amplify();
    for (int s = 0; s < SITES; s++) {
        const bool pairs = !std::strcmp(site_functions[s], "atan2");
        const std::vector<char> a = read_all(std::string(dir) + "/" + site_names[s] + ".args");
        const std::vector<char> r = read_all(std::string(dir) + "/" + site_names[s] + ".res");
        const size_t n = r.size() / 8;
        // A pair takes 16 bytes and a single argument 8, so 3 results need 48 or 24 argument
        // bytes.
        if (a.size() != n * (pairs ? 16 : 8)) {
            std::fprintf(stderr, "libm_probe: %s: %zu argument bytes for %zu results\n", site_names[s], a.size(), n);
            std::exit(1);
        }
        table &t = tables[s];
        t.args.resize(n);
        t.results.resize(n);
        for (size_t i = 0; i < n; i++) {
            uint64_t y, x = 0;
            std::memcpy(&y, &a[i * (pairs ? 16 : 8)], 8);
            if (pairs)
                std::memcpy(&x, &a[i * 16 + 8], 8);
            t.args[i] = arg_pair{y, x};
            std::memcpy(&t.results[i], &r[i * 8], 8);
        }
        // The binary search in call needs this order, which is by bit pattern and not by numeric
        // value.
        if (!std::is_sorted(t.args.begin(), t.args.end())) {
            std::fprintf(stderr, "libm_probe: %s.args is not sorted\n", site_names[s]);
            std::exit(1);
        }
    }
}

// With a null dir nothing is written, but the miss count is still returned.
long probe_finish(const char *dir)
{
    for (int s = 0; dir && s < SITES; s++) {
        std::vector<arg_pair> v(logged[s].begin(), logged[s].end());
        std::sort(v.begin(), v.end());
        const bool pairs = !std::strcmp(site_functions[s], "atan2");
        FILE *f = std::fopen((std::string(dir) + "/" + site_names[s] + ".bin").c_str(), "wb");
        if (!f) {
            std::perror(dir);
            std::exit(1);
        }
        for (const arg_pair &p : v) {
            std::fwrite(&p.y, 8, 1, f);
            if (pairs)
                std::fwrite(&p.x, 8, 1, f);
        }
        std::fclose(f);
    }
    return misses;
}
