// Escaping and shortening arguments for error messages.
#include "cli/printable_arg.h"

#include <cstdio>

static const char ELLIPSIS[] = "...";
static const int ELLIPSIS_LENGTH = sizeof ELLIPSIS - 1;

// The length of the valid UTF-8 sequence starting at text[at], and its
// character in `code`, or 0 when the bytes there are not one (stray
// continuation byte, overlong form, surrogate, beyond U+10FFFF, cut short).
static size_t utf8_length(const std::string &text, size_t at, unsigned &code)
{
    const unsigned char lead = (unsigned char)text[at];
    size_t length;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        code = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        code = lead & 0x0f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (size_t k = 1; k < length; k++) {
        const unsigned char next = (unsigned char)text[at + k];
        if ((next & 0xc0) != 0x80)
            return 0;
        code = code << 6 | (next & 0x3f);
    }
    const unsigned shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < shortest[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return 0;
    return length;
}

// Characters that show nothing, break the line or turn the text around
// when a terminal prints them: the byte-order mark (a script saved by an
// editor may start with it), zero-width spaces and joiners, the line and
// paragraph separators, the bidirectional marks, embeddings, overrides and
// isolates, and the other format characters among them.
static bool is_invisible(unsigned code)
{
    static const unsigned ranges[][2] = {
        {0x00ad, 0x00ad}, {0x061c, 0x061c}, {0x180e, 0x180e}, {0x200b, 0x200f},
        {0x2028, 0x202e}, {0x2060, 0x206f}, {0xfeff, 0xfeff}, {0xfff9, 0xfffb},
    };
    for (const auto &range : ranges)
        if (code >= range[0] && code <= range[1])
            return true;
    return false;
}

static std::string hex_escape(unsigned char byte)
{
    char escape[5];
    snprintf(escape, sizeof escape, "\\x%02x", byte);
    return escape;
}

// The shown form of the character at text[at], and how many bytes it took.
static std::string shown_character(const std::string &text, size_t at, size_t &used)
{
    const unsigned char byte = (unsigned char)text[at];
    used = 1;
    switch (byte) {
    case '\\':
        return "\\\\";
    case '\n':
        return "\\n";
    case '\r':
        return "\\r";
    case '\t':
        return "\\t";
    }
    if (byte < 0x20 || byte == 0x7f)
        return hex_escape(byte);
    if (byte < 0x80)
        return std::string(1, (char)byte);
    unsigned code = 0;
    const size_t length = utf8_length(text, at, code);
    if (length == 0)
        return hex_escape(byte);
    used = length;
    // U+0080 to U+009F are the C1 controls (CSI among them): byte by byte,
    // as are the invisible characters.
    if (code < 0xa0 || is_invisible(code)) {
        std::string escaped;
        for (size_t k = 0; k < length; k++)
            escaped += hex_escape((unsigned char)text[at + k]);
        return escaped;
    }
    return text.substr(at, length);
}

static int shown_width(const std::string &shown)
{
    // Escapes are plain ASCII; anything else is one UTF-8 character.
    return shown[0] == '\\' || (unsigned char)shown[0] < 0x80 ? (int)shown.size() : 1;
}

std::string printable_arg(const std::string &arg)
{
    std::string whole, cut;
    int width = 0;
    bool cut_full = false;
    for (size_t at = 0, used = 0; at < arg.size(); at += used) {
        const std::string shown = shown_character(arg, at, used);
        width += shown_width(shown);
        // The cut form keeps what fits before the ellipsis.
        if (!cut_full && width <= PRINTABLE_ARG_MAX - ELLIPSIS_LENGTH)
            cut += shown;
        else
            cut_full = true;
        if (width > PRINTABLE_ARG_MAX)
            return cut + ELLIPSIS;
        whole += shown;
    }
    return whole;
}
