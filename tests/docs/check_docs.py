#!/usr/bin/python3
"""The documentation checked against the tree it describes.

    check_docs.py --root DIR [--makefile PATH] [--program NAME=PATH]...
                  [--unchecked NAME]... [--tables PATH] [PAGE]...

Every relative link and picture of the pages (README.md and docs/*.md
under DIR unless PAGEs are named, relative to DIR) must name a file in
DIR, and a #fragment a heading of the page it points into.  Every command
of the pages — code blocks, and code spans that begin with a program's
name — is checked against what it runs: `make X` against the rules of the
Makefile given with --makefile, and each option of a program given with
--program against the --help text of that program, run here.  A command
of a program named with --unchecked is skipped (the recorder, in a tree
built without it); one of a program named neither way is a fault.  With
the default pages, every picture in docs/ must be shown by one of them.

With --tables, the program that prints the core's key table and the
programs' option tables (tests/docs/cli_tables.cpp), every key is listed
with its label and what it does, and no key the table lacks, in the
demo's --help, the KEYS section of man/raylattice.6 and the key tables of
README.md and docs/running.md, and by its script name in the recorder's
--help and the KEY SCRIPTS section of man/raylattice-record.1; every
option of each program is in its --help and its manual page's OPTIONS,
the demo's in docs/running.md's option table too, and those name none
the program lacks.

Without --makefile or --program it checks the links alone, which is what
an installed documentation folder can be checked for.
"""

import argparse
import os
import re
import shlex
import subprocess
import sys

# [text](target) and ![alt](target); the target ends at the first space
# (a title may follow) or the closing parenthesis.
LINK = re.compile(r"!?\[(?:[^\]\\]|\\.)*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
FENCE = re.compile(r"^\s*(```|~~~)")
CODE_SPAN = re.compile(r"(`+)(.+?)\1", re.S)
SCHEME = re.compile(r"^[a-z][a-z0-9+.-]*:", re.I)
RULE = re.compile(r"^([^\s:#=][^:#=]*?)\s*::?(?!=)", re.M)
OPTION = re.compile(r"^--?[A-Za-z]")
PICTURES = (".png", ".gif", ".svg", ".jpg")
# What separates one command from the next on a line.
SEPARATORS = {"|", "||", "&&", ";"}


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def blocks_and_prose(text):
    """The page split into its code blocks (fenced, or indented by four
    spaces after a blank line) and the prose around them."""
    code, prose = [], []
    fenced, indented, previous_blank = False, False, True
    for line in text.splitlines():
        if FENCE.match(line):
            fenced = not fenced
            previous_blank = False
            continue
        if fenced:
            code.append(line)
            continue
        blank = not line.strip()
        if line.startswith("    ") and (previous_blank or indented) and not blank:
            indented = True
            code.append(line)
        elif indented and blank:
            code.append(line)
        else:
            indented = False
            prose.append(line)
        previous_blank = blank
    return "\n".join(code), "\n".join(prose)


def slug(heading):
    """The anchor a Markdown renderer gives a heading: lower case, spaces
    as hyphens, punctuation other than hyphens and underscores dropped."""
    text = re.sub(r"[`*_]+(?=\w|\s|$)", "", heading.strip().lower())
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(page_text):
    _, prose = blocks_and_prose(page_text)
    return {slug(m.group(1)) for m in re.finditer(r"^#{1,6}\s+(.+?)\s*#*\s*$", prose, re.M)}


def link_faults(root, page):
    """Relative links and pictures that name no file of the tree."""
    faults = []
    path = os.path.join(root, page)
    _, prose = blocks_and_prose(read(path))
    prose = CODE_SPAN.sub("", prose)
    real_root = os.path.realpath(root)
    for match in LINK.finditer(prose):
        target = match.group(1)
        if SCHEME.match(target):
            continue
        name, _, fragment = target.partition("#")
        resolved = os.path.realpath(os.path.join(os.path.dirname(path), name)) if name else path
        if os.path.commonpath([real_root, resolved]) != real_root:
            faults.append("%s: %s points outside %s" % (page, target, root))
        elif not os.path.isfile(resolved):
            faults.append("%s: %s names no file" % (page, target))
        elif fragment and resolved.endswith(".md") and fragment not in anchors(read(resolved)):
            faults.append("%s: %s names no heading of %s" % (page, target, name or page))
    return faults


def unshown_pictures(root, pages):
    """Pictures in docs/ that no page shows: left out of the pages, or
    installed for nothing."""
    docs = os.path.join(root, "docs")
    if not os.path.isdir(docs):
        return []
    shown = set()
    for page in pages:
        path = os.path.join(root, page)
        if os.path.isfile(path):
            _, prose = blocks_and_prose(read(path))
            for match in LINK.finditer(CODE_SPAN.sub("", prose)):
                target = match.group(1).partition("#")[0]
                shown.add(os.path.realpath(os.path.join(os.path.dirname(path), target)))
    return ["docs/%s is shown by no page" % name for name in sorted(os.listdir(docs))
            if name.endswith(PICTURES) and os.path.realpath(os.path.join(docs, name)) not in shown]


def command_lines(text):
    """The command lines of a page: its code blocks' lines (continued
    lines joined), and its code spans."""
    code, prose = blocks_and_prose(text)
    lines = re.sub(r"\\\n\s*", " ", code).splitlines()
    spans = [" ".join(m.group(2).split()) for m in CODE_SPAN.finditer(prose)]
    return [line.strip() for line in lines + spans if line.strip()]


def commands(line):
    """Each command of a line as its words, comments and shell operators
    taken off; None when the line is not shell words at all."""
    try:
        lexer = shlex.shlex(line, posix=True, punctuation_chars="|&;")
        lexer.whitespace_split = True
        lexer.commenters = "#"
        words = list(lexer)
    except ValueError:
        return None
    found, current = [], []
    for word in words:
        if word in SEPARATORS:
            found.append(current)
            current = []
        else:
            current.append(word)
    found.append(current)
    return [c for c in found if c]


def make_targets(makefile):
    targets = set()
    for match in RULE.finditer(read(makefile)):
        targets.update(match.group(1).split())
    return targets


def help_text(program):
    done = subprocess.run([program, "--help"], capture_output=True, timeout=60,
                          stdin=subprocess.DEVNULL)
    if done.returncode != 0:
        raise SystemExit("%s --help exited with %d: %s" % (
            program, done.returncode, done.stderr.decode(errors="replace")))
    return done.stdout.decode()


def offers(help_text_, option):
    return re.search(r"(?<![\w-])%s(?![\w-])" % re.escape(option), help_text_) is not None


def command_faults(page, text, targets, helps, unchecked):
    """Commands of the page that the Makefile or the programs do not offer."""
    faults = []
    for line in command_lines(text):
        for words in commands(line) or []:
            program = os.path.basename(words[0])
            if words[0] == "make" and targets is not None:
                for word in words[1:]:
                    if not word.startswith("-") and "=" not in word and word not in targets:
                        faults.append("%s: `%s`: the Makefile has no target %s" % (page, line, word))
            elif program in helps:
                for word in words[1:]:
                    option = word.strip("[]|").split("=", 1)[0]
                    if OPTION.match(option) and not offers(helps[program], option):
                        faults.append("%s: `%s`: %s --help does not offer %s" % (
                            page, line, program, option))
            elif helps and program in unchecked:
                continue
            elif helps and re.fullmatch(r"raylattice(-[a-z]+)?", program) and len(words) > 1 \
                    and OPTION.match(words[1].strip("[]")):
                faults.append("%s: `%s`: no program %s to check it against" % (page, line, program))
    return faults


def read_tables(program):
    """The keys as (script name, label, what --help says it does) and the
    options of each program, from the program given with --tables."""
    done = subprocess.run([program], capture_output=True, timeout=60, check=True,
                          stdin=subprocess.DEVNULL)
    keys, options = [], {"raylattice": [], "raylattice-record": []}
    for line in done.stdout.decode().splitlines():
        fields = line.split("\t")
        if fields[0] == "key":
            script_name, label, action, once = fields[1:]
            keys.append((script_name, label, action + (" (once per press)" if once == "1" else "")))
        elif fields[0] == "demo-option":
            options["raylattice"].append(fields[1])
        elif fields[0] == "record-option":
            options["raylattice-record"].append(fields[1])
    if not keys or not all(options.values()):
        raise SystemExit("%s printed no keys or no options" % program)
    return keys, options


def listed_faults(where, listed, expected):
    """`listed` and `expected` as (name, what it does) pairs: a name
    missing, one too many, or another text for it."""
    faults = []
    wanted = dict(expected)
    found = {}
    for name, text in listed:
        if name in found:
            faults.append("%s lists %s twice" % (where, name))
        found[name] = text
    for name, text in expected:
        if name not in found:
            faults.append("%s does not list %s" % (where, name))
        elif found[name] != text:
            faults.append("%s: %s %r, not %r as the key table says" % (where, name, found[name], text))
    for name in found:
        if name not in wanted:
            faults.append("%s lists %s, which is no key of the table" % (where, name))
    return faults


def help_keys(help_text_, intro):
    """The key list of a --help: the lines indented by two spaces after
    the line that begins with `intro`, up to a blank line, each split at
    its first gap of two spaces into the name and what it does."""
    lines = help_text_.splitlines()
    start = next((i for i, line in enumerate(lines) if line.startswith(intro)), None)
    if start is None:
        return None
    while start < len(lines) and not lines[start].startswith("  "):
        start += 1
    listed = []
    for line in lines[start:]:
        match = re.match(r"^  (\S.*?)  +(\S.*)$", line)
        if not match:
            break
        listed.append((match.group(1), match.group(2)))
    return listed


ROFF_ESCAPES = [(r"\-", "-"), (r"\(mi", "-"), (r"\(em", "\u2014"), (r"\(en", "\u2013"),
                (r"\(mu", "\u00d7"), (r"\(**", "*"), (r"\(aq", "'"), (r"\(lq", "\u201c"),
                (r"\(rq", "\u201d"), (r"\~", " "), (r"\&", ""), (r"\e", "\\"), (r"\c", "")]
FONT_REQUEST = re.compile(r"^\.(B|I|R|BI|IB|BR|RB|IR|RI)(?:\s+(.*))?$")


def roff_text(lines):
    """Text lines and font requests of a manual page as the reader sees
    them, escapes resolved and spaces collapsed."""
    words = []
    for line in lines:
        match = FONT_REQUEST.match(line)
        if match:
            arguments = shlex.split((match.group(2) or "").replace("\\", "\\\\"))
            line = (" " if len(match.group(1)) == 1 else "").join(arguments)
        elif line.startswith("."):
            continue
        line = re.sub(r"\\f[BIRP]", "", line)
        for escape, text in ROFF_ESCAPES:
            line = line.replace(escape, text)
        words.append(line)
    return " ".join(" ".join(words).split())


def roff_section(text, title):
    """The lines of a manual page's section, or None."""
    lines = text.splitlines()
    if ".SH " + title not in lines:
        return None
    start = lines.index(".SH " + title) + 1
    end = next((i for i in range(start, len(lines)) if lines[i].startswith(".SH ")), len(lines))
    return lines[start:end]


def roff_entries(section):
    """The tagged paragraphs (.TP) of a section as (tag, paragraph text);
    a paragraph ends at the next .TP, .PP or .SS."""
    entries = []
    i = 0
    while i < len(section):
        if section[i] != ".TP" or i + 1 >= len(section):
            i += 1
            continue
        tag = roff_text([section[i + 1]])
        j = i + 2
        while j < len(section) and section[j] not in (".TP", ".PP") and not section[j].startswith(".SS"):
            j += 1
        entries.append((tag, roff_text(section[i + 2:j])))
        i = j
    return entries


def man_keys(entries):
    """The keys of a manual page's entries: each tag with the first
    sentence of its paragraph, whose first letter may be a capital."""
    listed = []
    for tag, paragraph in entries:
        sentence = re.split(r"(?<=[a-z0-9)])\.(?:\s|$)", paragraph, maxsplit=1)[0]
        listed.append((tag, sentence[:1].lower() + sentence[1:]))
    return listed


def markdown_table(text, heading=None, first_cell=None):
    """The rows of the first table under `heading` (a Markdown heading's
    text) or whose header's first cell is `first_cell`, as lists of cells;
    None when there is none."""
    lines = text.splitlines()
    if heading is not None:
        starts = [i for i, line in enumerate(lines) if re.match(r"^#+\s+%s\s*$" % re.escape(heading), line)]
        if not starts:
            return None
        lines = lines[starts[0] + 1:]
    cells = lambda line: [cell.strip() for cell in line.strip().strip("|").split("|")]
    for i, line in enumerate(lines):
        if line.startswith("|") and (first_cell is None or cells(line)[0] == first_cell):
            rows = []
            for row in lines[i + 2:]:
                if not row.startswith("|"):
                    break
                rows.append(cells(row))
            return rows
        if heading is not None and line.startswith("#"):
            return None
    return None


def option_words(text):
    return re.findall(r"(?<![\w-])--?[A-Za-z][\w-]*", text)


def option_faults(where, listed, options):
    """The options of a program that `listed` lacks, and those it names
    that the program lacks."""
    faults = ["%s does not list %s" % (where, option) for option in options if option not in listed]
    faults += ["%s lists %s, which the program does not take" % (where, option)
               for option in sorted(set(listed)) if option not in options]
    return faults


def table_faults(root, keys, options, helps):
    """The key and option lists of the usage texts, the manual pages and
    the pages, against the tables."""
    by_label = [(label, action) for _, label, action in keys]
    # The keys of the live demo alone have no script name.
    by_script_name = [(script_name, action) for script_name, _, action in keys if script_name]
    faults = []
    for program, intro, expected in (("raylattice", "Keys", by_label),
                                     ("raylattice-record", "The keys of a script", by_script_name)):
        if program not in helps:
            continue
        listed = help_keys(helps[program], intro)
        if listed is None:
            faults.append("%s --help has no key list (a line beginning %r)" % (program, intro))
        else:
            faults += listed_faults("%s --help" % program, listed, expected)
        faults += ["%s --help does not offer %s" % (program, option)
                   for option in options[program] if not offers(helps[program], option)]

    for page, section, expected in (("man/raylattice.6", "KEYS", by_label),
                                    ("man/raylattice-record.1", "KEY SCRIPTS", by_script_name)):
        lines = roff_section(read(os.path.join(root, page)), section)
        if lines is None:
            faults.append("%s has no %s section" % (page, section))
            continue
        faults += listed_faults("%s %s" % (page, section), man_keys(roff_entries(lines)), expected)
    for page, program in (("man/raylattice.6", "raylattice"),
                          ("man/raylattice-record.1", "raylattice-record")):
        lines = roff_section(read(os.path.join(root, page)), "OPTIONS")
        listed = [word for tag, _ in roff_entries(lines or []) for word in option_words(tag)]
        faults += option_faults("%s OPTIONS" % page, listed, options[program])

    for page in ("README.md", "docs/running.md"):
        rows = markdown_table(read(os.path.join(root, page)), heading="Keys")
        if rows is None:
            faults.append("%s has no key table under a heading Keys" % page)
            continue
        faults += listed_faults("%s's key table" % page, [(row[0], row[1]) for row in rows if len(row) > 1],
                                by_label)
    rows = markdown_table(read(os.path.join(root, "docs/running.md")), first_cell="Option")
    if rows is None:
        faults.append("docs/running.md has no option table (a header | Option |)")
    else:
        listed = [word for row in rows for span in CODE_SPAN.finditer(row[0])
                  for word in option_words(span.group(2))[:1]]
        faults += option_faults("docs/running.md's option table", listed, options["raylattice"])
    return faults


def default_pages(root):
    pages = ["README.md"]
    docs = os.path.join(root, "docs")
    if os.path.isdir(docs):
        pages += sorted("docs/" + name for name in os.listdir(docs) if name.endswith(".md"))
    return pages


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True, help="the folder the pages' links resolve in")
    parser.add_argument("--makefile", help="the Makefile that `make X` commands must name")
    parser.add_argument("--program", action="append", default=[], metavar="NAME=PATH",
                        help="a program whose options the pages' commands must use")
    parser.add_argument("--unchecked", action="append", default=[], metavar="NAME",
                        help="a program whose commands are not checked")
    parser.add_argument("--tables", metavar="PATH",
                        help="the program that prints the key and option tables")
    parser.add_argument("pages", nargs="*", help="pages relative to the root")
    args = parser.parse_args()

    pages = args.pages or default_pages(args.root)
    targets = make_targets(args.makefile) if args.makefile else None
    helps = {}
    for entry in args.program:
        name, _, path = entry.partition("=")
        helps[name] = help_text(path)

    faults = []
    for page in pages:
        if not os.path.isfile(os.path.join(args.root, page)):
            faults.append("%s: no such page" % page)
            continue
        faults += link_faults(args.root, page)
        faults += command_faults(page, read(os.path.join(args.root, page)), targets, helps,
                                 set(args.unchecked))
    if not args.pages:
        faults += unshown_pictures(args.root, pages)
    if args.tables:
        keys, options = read_tables(args.tables)
        faults += table_faults(args.root, keys, options, helps)
    for fault in faults:
        print(fault)
    print("%d pages, %d faults" % (len(pages), len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
