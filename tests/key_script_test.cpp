// The recorder's key scripts read through the core's key table, the keys
// they hold acting on a run as the demo's keys do, and the key list of
// --help.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/key_help.h"
#include "core/frame_loop.h"
#include "core/keys.h"
#include "record/key_script.h"
#include "test_support.h"

namespace {

TEST(KeyScript, EveryKeyOfTheTableByItsName)
{
    for (const key_info &k : key_table) {
        if (!k.script_name)
            continue;
        std::string error;
        ASSERT_TRUE(parse_key_script(("3:" + std::string(k.script_name)).c_str(), error)) << error;
        EXPECT_EQ(keys_at(3), key_bit(k.id)) << k.script_name;
        EXPECT_EQ(keys_at(2), 0) << k.script_name;
    }
}

// Entries and lists add up, ranges are inclusive, lines separate entries
// as ';' does.
TEST(KeyScript, EntriesAddUp)
{
    std::string error;
    ASSERT_TRUE(parse_key_script("0:F3;10-19:PLUS_PAD\r\n15-25:F4,ASTERISK\n\n19:ESC", error)) << error;
    EXPECT_EQ(keys_at(0), KEY_BIT_F3);
    EXPECT_EQ(keys_at(1), 0);
    EXPECT_EQ(keys_at(10), KEY_BIT_PLUS_PAD);
    EXPECT_EQ(keys_at(15), KEY_BIT_PLUS_PAD | KEY_BIT_F4 | KEY_BIT_ASTERISK);
    EXPECT_EQ(keys_at(19), KEY_BIT_PLUS_PAD | KEY_BIT_F4 | KEY_BIT_ASTERISK | KEY_BIT_ESC);
    EXPECT_EQ(keys_at(20), KEY_BIT_F4 | KEY_BIT_ASTERISK);
    EXPECT_EQ(keys_at(25), KEY_BIT_F4 | KEY_BIT_ASTERISK);
    EXPECT_EQ(keys_at(26), 0);
    EXPECT_EQ(frames_until_esc(100), 20);
    EXPECT_EQ(frames_until_esc(12), 12);
}

// A script's F4, F5, keypad * and / held over many frames act once, as the
// demo's keys do; F4 released and pressed again acts again.
TEST(KeyScript, OncePerPressKeysActOncePerHold)
{
    std::string error;
    ASSERT_TRUE(parse_key_script("2-9:F4;4-6:F5;5-8:ASTERISK;7:SLASH_PAD;12-13:F4", error)) << error;
    auto run = fresh_run();
    int view_changes = 0, fill_changes = 0;
    for (int frame = 0; frame < 16; frame++) {
        const key_outcome outcome = apply_keys(*run, keys_at(frame));
        view_changes += outcome.view_changed;
        fill_changes += outcome.fill_changed;
    }
    EXPECT_EQ(view_changes, 2);
    EXPECT_EQ(run->view, VIEW_ERROR);
    EXPECT_EQ(run->fill, FILL_SHARP);
    // Halved at frame 5, doubled at frame 7.
    EXPECT_EQ(run->threshold, DEFAULT_REFINE);
    EXPECT_EQ(fill_changes, 3);
}

TEST(KeyScript, UnknownKeyNamesEveryKey)
{
    std::string error;
    EXPECT_FALSE(parse_key_script("0:F9", error));
    for (const key_info &k : key_table) {
        if (k.script_name) {
            EXPECT_NE(error.find(std::string(" ") + k.script_name), std::string::npos) << error;
        }
    }
    EXPECT_EQ(std::string(key_name_list()), "F1 F2 F3 BACKSPACE PLUS_PAD MINUS_PAD ESC F4 F5 SLASH_PAD ASTERISK F7 F8");
}

// Frames past the longest recording are allowed and hold nothing there.
TEST(KeyScript, FramesPastTheLongestRecording)
{
    std::string error;
    ASSERT_TRUE(parse_key_script("1:F3;5-2147483647:PLUS_PAD", error)) << error;
    EXPECT_EQ(keys_at(1), KEY_BIT_F3);
    EXPECT_EQ(keys_at(MAX_FRAMES - 1), KEY_BIT_PLUS_PAD);
}

// One line per key under either naming, each under 80 columns, the
// actions in one column after a gap of two spaces at least, the
// once-per-press keys marked.
TEST(KeyHelp, OneLinePerKey)
{
    // The live demo's own five keys have labels and no script names.
    const struct {
        key_naming naming;
        int lines, marked;
    } namings[] = {{KEY_LABELS, KEY_IDS, 9}, {KEY_SCRIPT_NAMES, KEY_IDS - 5, 6}};
    for (const auto &n : namings) {
        const key_naming naming = n.naming;
        char *text = nullptr;
        size_t size = 0;
        FILE *out = open_memstream(&text, &size);
        ASSERT_NE(out, nullptr);
        print_key_help(out, naming);
        fclose(out);
        const std::string help(text, size);
        free(text);
        size_t start = 0, column = 0;
        int lines = 0, marked = 0, entry = 0;
        while (start < help.size()) {
            const size_t end = help.find('\n', start);
            ASSERT_NE(end, std::string::npos) << "the last line has no line end";
            const std::string line = help.substr(start, end - start);
            EXPECT_LT(line.size(), 80u) << line;
            while (entry < KEY_IDS && naming == KEY_SCRIPT_NAMES && !key_table[entry].script_name)
                entry++;
            ASSERT_LT(entry, (int)KEY_IDS) << line;
            const key_info &k = key_table[entry++];
            const std::string name = naming == KEY_LABELS ? k.label : k.script_name;
            EXPECT_EQ(line.find("  " + name + "  "), 0u) << line;
            const size_t action = line.find(k.action);
            EXPECT_GE(action, name.size() + 4) << line;
            if (lines == 0)
                column = action;
            EXPECT_EQ(action, column) << line;
            marked += line.find("(once per press)") != std::string::npos;
            EXPECT_EQ(line.find("(once per press)") != std::string::npos, k.once_per_press) << line;
            lines++;
            start = end + 1;
        }
        EXPECT_EQ(lines, n.lines);
        EXPECT_EQ(marked, n.marked);
    }
}

} // namespace
