#!/usr/bin/python3
"""The documentation checked against the tree it describes.

    check_docs.py --root DIR [--makefile PATH] [--program NAME=PATH]...
                  [--unchecked NAME]... [PAGE]...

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
    for fault in faults:
        print(fault)
    print("%d pages, %d faults" % (len(pages), len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
