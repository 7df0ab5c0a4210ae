// The key script: parsed once into the frames where the held keys change,
// each with the keys held from there on.  A recording of millions of frames
// asks for them in order, each a binary search away.
#include "record/key_script.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "cli/printable_arg.h"

// One entry of the script: keys held from frame first to frame last.
struct key_entry {
    int first, last;
    key_mask keys;
};

static std::vector<key_entry> entries;

// The frames where the keys held change, in order, and the keys held from
// each on; before the first, none.
struct key_change {
    int64_t frame;
    key_mask keys;
};

static std::vector<key_change> changes;

const char *key_name_list()
{
    static const std::string names = [] {
        std::string list;
        for (const key_info &k : key_table)
            if (k.script_name)
                list += (list.empty() ? "" : " ") + std::string(k.script_name);
        return list;
    }();
    return names.c_str();
}

// The carriage return of a CRLF line end goes with the blanks.
static const char BLANKS[] = " \t\r";

static std::string trim(const std::string &text)
{
    const size_t first = text.find_first_not_of(BLANKS);
    if (first == std::string::npos)
        return "";
    const size_t last = text.find_last_not_of(BLANKS);
    return text.substr(first, last - first + 1);
}

// Any frame number an int holds is accepted; past the recording it has
// no effect.
static bool parse_frame_number(const std::string &text, int &value, std::string &error)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        error = "'" + printable_arg(text) + "' is not a frame number";
        return false;
    }
    long long number = 0;
    for (char digit : text) {
        number = number * 10 + (digit - '0');
        if (number > INT_MAX) {
            error = "frame " + printable_arg(text) + " is too large: frame numbers go up to " +
                    std::to_string(INT_MAX);
            return false;
        }
    }
    value = (int)number;
    return true;
}

static bool parse_range(const std::string &text, int &first, int &last, std::string &error)
{
    const size_t dash = text.find('-');
    if (dash == std::string::npos) {
        if (!parse_frame_number(trim(text), first, error))
            return false;
        last = first;
        return true;
    }
    if (trim(text.substr(0, dash)).empty() || trim(text.substr(dash + 1)).empty()) {
        error = "'" + printable_arg(trim(text)) + "' is not a frame number or a range FIRST-LAST";
        return false;
    }
    if (!parse_frame_number(trim(text.substr(0, dash)), first, error) ||
        !parse_frame_number(trim(text.substr(dash + 1)), last, error))
        return false;
    if (last < first) {
        error = "frame range '" + printable_arg(trim(text)) + "' ends before it starts";
        return false;
    }
    return true;
}

static bool parse_key_name(const std::string &name, key_mask &bit, std::string &error)
{
    for (const key_info &k : key_table)
        if (k.script_name && name == k.script_name) {
            bit = key_bit(k.id);
            return true;
        }
    error = "unknown key '" + printable_arg(name) + "' (the keys are " + key_name_list() + ")";
    return false;
}

static bool parse_key_list(const std::string &text, key_mask &bits, std::string &error)
{
    bits = 0;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        key_mask bit;
        if (!parse_key_name(trim(text.substr(start, comma - start)), bit, error))
            return false;
        bits |= bit;
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

static bool parse_entry(const std::string &entry, std::string &error)
{
    const size_t colon = entry.find(':');
    if (colon == std::string::npos) {
        error = "key script entry '" + printable_arg(trim(entry)) +
                "' has no ':' (write FRAME:KEY or FIRST-LAST:KEY)";
        return false;
    }
    int first, last;
    key_mask bits;
    if (!parse_range(entry.substr(0, colon), first, last, error) ||
        !parse_key_list(entry.substr(colon + 1), bits, error))
        return false;
    entries.push_back(key_entry{first, last, bits});
    return true;
}

// One line of the script: entries separated by ';'.  An empty entry is
// skipped as a blank line is, so a ';' may end a line as a line end may.
static bool parse_line(const std::string &line, std::string &error)
{
    size_t start = 0;
    for (;;) {
        const size_t semicolon = line.find(';', start);
        const std::string entry = line.substr(start, semicolon - start);
        if (!trim(entry).empty() && !parse_entry(entry, error))
            return false;
        if (semicolon == std::string::npos)
            return true;
        start = semicolon + 1;
    }
}

// Overlapping entries add up: each key is held while any entry holding it
// lasts, so each key counts the entries holding it at every change.
static void build_changes()
{
    struct edge {
        int64_t frame;   // last + 1 of an entry ending at INT_MAX stays in range
        key_mask keys;
        int step;        // +1 where an entry starts, -1 after it ends
    };
    std::vector<edge> edges;
    for (const key_entry &e : entries) {
        edges.push_back(edge{e.first, e.keys, +1});
        edges.push_back(edge{(int64_t)e.last + 1, e.keys, -1});
    }
    std::sort(edges.begin(), edges.end(), [](const edge &a, const edge &b) { return a.frame < b.frame; });
    int holding[KEY_IDS] = {};
    changes.clear();
    for (size_t i = 0; i < edges.size();) {
        const int64_t frame = edges[i].frame;
        for (; i < edges.size() && edges[i].frame == frame; i++)
            for (int k = 0; k < KEY_IDS; k++)
                if (edges[i].keys & key_bit((key_id)k))
                    holding[k] += edges[i].step;
        key_mask keys = 0;
        for (int k = 0; k < KEY_IDS; k++)
            if (holding[k] > 0)
                keys |= key_bit((key_id)k);
        if (changes.empty() ? keys != 0 : keys != changes.back().keys)
            changes.push_back(key_change{frame, keys});
    }
}

bool parse_key_script(const char *script, std::string &error)
{
    entries.clear();
    changes.clear();
    const std::string text = script;
    // Lines separate entries as ';' does, so a script can be a file with
    // one entry per line (LF or CRLF); blank lines are skipped.
    size_t start = 0;
    for (;;) {
        const size_t newline = text.find('\n', start);
        const std::string line = text.substr(start, newline - start);
        if (!trim(line).empty() && !parse_line(line, error))
            return false;
        if (newline == std::string::npos)
            break;
        start = newline + 1;
    }
    build_changes();
    return true;
}

key_mask keys_at(int frame)
{
    const auto after = std::upper_bound(changes.begin(), changes.end(), (int64_t)frame,
                                        [](int64_t f, const key_change &c) { return f < c.frame; });
    return after == changes.begin() ? 0 : (after - 1)->keys;
}

int frames_until_esc(int frames)
{
    for (const key_change &c : changes) {
        if (c.frame >= frames)
            break;
        if (c.keys & KEY_BIT_ESC)
            return (int)c.frame + 1;
    }
    return frames;
}
