#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks that every relative link of README.md and docs/ leads somewhere: the file or folder
exists inside the repository and, for a page, the anchor is one of its headings as GitHub makes
them (lower case, spaces to '-', punctuation dropped, "-1", "-2" for repeats) or an HTML anchor.
Names each broken link with its file and line and exits 1; web addresses are not fetched.

    scripts/check-links.py [FILE.md...]   # default README.md and docs/**/*.md
"""
import re
import sys
import unicodedata
from pathlib import Path
from urllib.parse import unquote

ROOT = Path(__file__).resolve().parent.parent

FENCE = re.compile(r"^\s{0,3}(`{3,}|~{3,})")
CODE_SPAN = re.compile(r"(`+)(?:(?!\1).)+?\1")
INLINE_TARGET = re.compile(r"\]\(\s*(<[^>]*>|[^)\s]*)")
REFERENCE = re.compile(r"^\s{0,3}\[[^\]]+\]:\s*(<[^>]*>|\S+)")
HTML_TARGET = re.compile(r"<(?:a|img)\s[^>]*?(?:href|src)=\"([^\"]*)\"", re.IGNORECASE)
HTML_ANCHOR = re.compile(r"<a\s[^>]*?(?:name|id)=\"([^\"]*)\"", re.IGNORECASE)
ATX_HEADING = re.compile(r"^\s{0,3}#{1,6}\s+(.*?)(?:\s+#+)?\s*$")
SETEXT_UNDERLINE = re.compile(r"^\s{0,3}(=+|-+)\s*$")
SCHEME = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")


def prose_lines(text):
    """The lines outside fenced code, as (number, line); code spans blanked."""
    fence = None
    for number, line in enumerate(text.splitlines(), 1):
        opening = FENCE.match(line)
        if fence is None and opening:
            fence = opening.group(1)[0] * len(opening.group(1))
            continue
        if fence is not None:
            if line.strip().startswith(fence):
                fence = None
            continue
        yield number, CODE_SPAN.sub(lambda span: "x" * len(span.group(0)), line)


def heading_text(markdown):
    """What a heading shows: code spans and links as their text, no emphasis, no HTML."""
    shown = []
    for number, part in enumerate(re.split(r"(`+[^`]*?`+)", markdown)):
        if number % 2:  # a code span: its text as it stands
            shown.append(part.strip("`"))
            continue
        part = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", part)
        part = re.sub(r"<[^>]+>", "", part)
        shown.append(re.sub(r"(\*+|(?<!\w)_+|_+(?!\w))", "", part))
    return "".join(shown)


def slug(text):
    kept = "".join(
        ch for ch in text.lower()
        if ch.isalnum() or ch in " -_" or unicodedata.category(ch).startswith("M"))
    return kept.replace(" ", "-")


def anchors(path):
    """Every anchor of a page: its headings' slugs, repeats numbered, and its HTML anchors."""
    found = set()
    seen = {}
    raw = path.read_text(encoding="utf-8").splitlines()
    previous = None
    for number, line in prose_lines("\n".join(raw)):
        found.update(HTML_ANCHOR.findall(line))
        heading = ATX_HEADING.match(line)
        title = heading.group(1) if heading else None
        underline = SETEXT_UNDERLINE.match(line)
        if title is None and underline and previous is not None and previous[0] == number - 1:
            above = previous[1].strip()
            if above and not above.startswith(("|", "-", "*", ">")):
                title = above
        previous = (number, line)
        if title is None:
            continue
        base = slug(heading_text(title))
        count = seen.get(base, 0)
        seen[base] = count + 1
        found.add(base if count == 0 else f"{base}-{count}")
    return found


def targets(text):
    """Every link target of a page, as (line number, target)."""
    for number, line in prose_lines(text):
        for pattern in (INLINE_TARGET, REFERENCE, HTML_TARGET):
            for match in pattern.finditer(line):
                target = match.group(1).strip()
                if target.startswith("<") and target.endswith(">"):
                    target = target[1:-1]
                yield number, target


def is_web(target):
    """A web address or another scheme ("mailto:"): not ours to check."""
    return bool(SCHEME.match(target)) or target.startswith("//")


def problem(page, target, cache):
    """Why the relative target, linked from page, leads nowhere; None when it resolves."""
    if not target:
        return "the link is empty"
    path_part, _, anchor = target.partition("#")
    destination = page if not path_part else (page.parent / unquote(path_part)).resolve()
    try:
        shown = destination.relative_to(ROOT)
    except ValueError:
        return f"{path_part} leaves the repository"
    if not destination.exists():
        return f"{shown} does not exist"
    if not anchor or destination.suffix != ".md" or destination.is_dir():
        return None
    if destination not in cache:
        cache[destination] = anchors(destination)
    if unquote(anchor) not in cache[destination]:
        return f"{shown} has no heading or anchor #{anchor}"
    return None


def main(arguments):
    pages = [Path(a).resolve() for a in arguments] or \
        [ROOT / "README.md", *sorted((ROOT / "docs").rglob("*.md"))]
    cache = {}
    broken = 0
    links = 0
    for page in pages:
        shown = page.relative_to(ROOT) if page.is_relative_to(ROOT) else page
        for number, target in targets(page.read_text(encoding="utf-8")):
            if is_web(target):
                continue
            links += 1
            why = problem(page, target, cache)
            if why:
                broken += 1
                print(f"{shown}:{number}: {target}: {why}", file=sys.stderr)
    if broken:
        print(f"=== link check: {broken} of {links} relative links lead nowhere", file=sys.stderr)
        return 1
    print(f"=== link check: {links} relative links of {len(pages)} pages resolve")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
