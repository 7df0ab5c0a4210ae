// printable_arg: control characters escaped, long arguments cut, UTF-8
// kept whole.
#include <gtest/gtest.h>

#include <string>

#include "cli/printable_arg.h"

namespace {

struct printable_case {
    const char *name;
    std::string arg;
    std::string shown;
};

const std::string sixty(60, 'a');

const printable_case printable_cases[] = {
    {"plain text unchanged", "out.gif", "out.gif"},
    {"empty", "", ""},
    {"spaces and quotes unchanged", "my 'file'.gif", "my 'file'.gif"},
    {"newline", "a\nb", "a\\nb"},
    {"carriage return", "a\rb", "a\\rb"},
    {"tab", "a\tb", "a\\tb"},
    {"escape", "\x1b[2Jx", "\\x1b[2Jx"},
    {"other C0 controls", std::string("\x01\x1f\x00z", 4), "\\x01\\x1f\\x00z"},
    {"delete", "a\x7f", "a\\x7f"},
    {"backslash doubled, so escapes stay unambiguous", "a\\nb", "a\\\\nb"},
    {"valid UTF-8 kept", "gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x99\x82",
     "gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x99\x82"},
    {"C1 control (CSI) escaped", "a\xc2\x9b" "2J", "a\\xc2\\x9b2J"},
    {"no-break space is not a control", "a\xc2\xa0" "b", "a\xc2\xa0" "b"},
    // Invisible characters are shown as their bytes, so that an argument
    // that differs from what it looks like shows how.
    {"byte-order mark, as an editor may start a file with", "\xef\xbb\xbf" "0:F1", "\\xef\\xbb\\xbf0:F1"},
    {"zero-width space", "F\xe2\x80\x8b" "1", "F\\xe2\\x80\\x8b1"},
    {"right-to-left override", "a\xe2\x80\xae" "fig.gif", "a\\xe2\\x80\\xaefig.gif"},
    {"line separator", "a\xe2\x80\xa8" "b", "a\\xe2\\x80\\xa8" "b"},
    {"soft hyphen", "out\xc2\xad.gif", "out\\xc2\\xad.gif"},
    {"word joiner and first strong isolate", "\xe2\x81\xa0\xe2\x81\xa8", "\\xe2\\x81\\xa0\\xe2\\x81\\xa8"},
    {"visible neighbours kept: en dash, euro sign, replacement character",
     "\xe2\x80\x93\xe2\x82\xac\xef\xbf\xbd", "\xe2\x80\x93\xe2\x82\xac\xef\xbf\xbd"},
    {"stray continuation byte", "a\x80z", "a\\x80z"},
    {"Latin-1 byte", "caf\xe9", "caf\\xe9"},
    {"UTF-8 cut short at the end", "a\xe2\x82", "a\\xe2\\x82"},
    {"overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
    {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
    {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
    {"exactly the longest form", sixty, sixty},
    {"one too long", sixty + "b", std::string(57, 'a') + "..."},
    {"very long", std::string(131000, 'k'), std::string(57, 'k') + "..."},
    // 55 plain characters and a newline: the escape would end at 57, fits.
    {"escape kept whole when it fits before the ellipsis", std::string(55, 'a') + "\n" + sixty,
     std::string(55, 'a') + "\\n..."},
    // 56 plain characters and an escape: it would end at 58, so it goes.
    {"escape never cut in two", std::string(56, 'a') + "\x1b" + sixty,
     std::string(56, 'a') + "..."},
    // A two-byte character counts one: 60 of them fit whole.
    {"UTF-8 characters count one each", [] {
         std::string s;
         for (int i = 0; i < 60; i++)
             s += "\xc3\xa9";
         return s;
     }(),
     [] {
         std::string s;
         for (int i = 0; i < 60; i++)
             s += "\xc3\xa9";
         return s;
     }()},
    {"UTF-8 never cut in two", std::string(56, 'a') + "\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac" + sixty,
     std::string(56, 'a') + "\xe2\x82\xac..."},
    // Escapes count as shown: 30 newlines are 60 characters, 31 are too many.
    {"escapes count as shown", std::string(30, '\n'), [] {
         std::string s;
         for (int i = 0; i < 30; i++)
             s += "\\n";
         return s;
     }()},
    {"escapes past the longest form", std::string(31, '\n'), [] {
         std::string s;
         for (int i = 0; i < 28; i++)
             s += "\\n";
         return s + "...";
     }()},
};

TEST(printable_arg, escapes_controls_and_cuts_long_arguments)
{
    for (const printable_case &c : printable_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(printable_arg(c.arg), c.shown);
    }
}

// Whatever the bytes, the result is one line of printable ASCII or UTF-8
// and never longer than the limit.
TEST(printable_arg, every_byte_value_gives_one_short_line)
{
    for (int byte = 0; byte < 256; byte++) {
        const std::string arg(70, (char)byte);
        const std::string shown = printable_arg(arg);
        SCOPED_TRACE(byte);
        EXPECT_LE(shown.size(), (size_t)PRINTABLE_ARG_MAX);
        for (unsigned char c : shown)
            EXPECT_TRUE(c >= 0x20 && c < 0x7f) << (int)c;
    }
}

}  // namespace
