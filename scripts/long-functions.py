#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Lists the C++ functions longer than a limit (default 60 lines), longest first: each function's
file, the line its signature starts on, its name and its lines from the signature to the closing
brace. Reads the sources as text, braces and all, without compiling them: lambdas count with the
function around them, and a test's body (TEST_F(...) { ... }) counts as a function.

    scripts/long-functions.py [--limit N] [FILE...]   # default: every tracked *.cpp and *.h
"""
import argparse
import re
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SCOPE = re.compile(r'^(template\s*<.*>\s*)?((namespace|class|struct|union)\b|extern\s*"\s*"\s*\Z)', re.S)
ACCESS = re.compile(r"^(public|private|protected)\s*:(?!:)\s*")


def blank_out(text):
    """The source with comments, literals and preprocessor lines blanked, line breaks kept."""
    out = []
    i = 0
    n = len(text)
    at_line_start = True
    while i < n:
        c = text[i]
        if at_line_start and c == "#" or (at_line_start and c in " \t" and
                                          text[i:].lstrip(" \t").startswith("#")):
            end = i
            while end < n and (text[end] != "\n" or text[end - 1] == "\\"):
                end += 1
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
            continue
        at_line_start = False
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            out.append(" " * (end - i))
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
        elif (raw := re.match(r'R"([^(\s]*)\(', text[i:])) and (i == 0 or not text[i - 1].isalnum()):
            close = text.find(")" + raw.group(1) + '"', i)
            end = n if close < 0 else close + len(raw.group(1)) + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
        elif c in "\"'" and not (c == "'" and i > 0 and text[i - 1].isalnum()):  # 1'000 is a number
            end = i + 1
            while end < n and text[end] != c and text[end] != "\n":
                end += 2 if text[end] == "\\" else 1
            out.append(c + " " * (min(end, n) - i - 1) + (c if end < n else ""))
            i = end + 1
        else:
            out.append(c)
            if c == "\n":
                at_line_start = True
            i += 1
    return "".join(out)


def depth_zero_has(head, char):
    """Whether head holds char outside parentheses, brackets and angle brackets of templates."""
    depth = 0
    for c in re.sub(r"\boperator\s*\S+?\s*\(", "operator(", head):
        if c in "([<":
            depth += 1
        elif c in ")]>":
            depth -= 1
        elif c == char and depth == 0:
            return True
    return False


def name_of(head):
    head = " ".join(head.split())
    call = re.match(r"^([A-Z_][A-Z0-9_]*\s*\(.*?\))", head)  # a test macro: TEST_F(Suite, Name)
    if call:
        return call.group(1)
    words = re.findall(r"((?:~?[A-Za-z_]\w*\s*::\s*)*(?:operator\s*[^\s(]+|~?[A-Za-z_]\w*))\s*\(", head)
    return words[0].replace(" ", "") if words else head[:60]


def functions(path):
    """(start line, name, lines) of every function body in the file."""
    text = blank_out(path.read_text(encoding="utf-8", errors="replace"))
    stack = []  # per open brace: "scope", "body", "init" or "other", with the body's start
    head_start = 0
    line = 1
    found = []
    for i, c in enumerate(text):
        if c == "\n":
            line += 1
        if c not in "{};":
            continue
        in_body = any(kind in ("body", "other") for kind, _ in stack)
        if c == ";":
            if not in_body:
                head_start = i + 1
            continue
        if c == "}":
            if not stack:
                continue
            kind, start = stack.pop()
            if kind == "body":
                found.append((start[0], start[1], line - start[0] + 1))
            if kind != "init":
                head_start = i + 1
            continue
        if in_body:
            stack.append(("other", None))
            continue
        raw_head = text[head_start:i]
        head = ACCESS.sub("", raw_head.strip())
        before = raw_head.rstrip()[-1:] if raw_head.strip() else ""
        initializer_list = re.search(r"\)\s*(noexcept\s*)?:(?!:)", head)
        if initializer_list and (before.isalnum() or before in "_>"):
            stack.append(("init", None))  # member{value} in a constructor's initializer list
            continue
        if SCOPE.match(head) or not head:
            stack.append(("scope", None))
        elif ")" in head and not depth_zero_has(head.split("(")[0] + "(", "="):
            offset = len(raw_head) - len(raw_head.lstrip())
            first = text.count("\n", 0, head_start + offset) + 1
            stack.append(("body", (first, name_of(head))))
        else:
            stack.append(("other", None))
        head_start = i + 1
    return found


def main(arguments):
    parser = argparse.ArgumentParser(description="C++ functions longer than a limit")
    parser.add_argument("--limit", type=int, default=60)
    parser.add_argument("files", nargs="*")
    options = parser.parse_args(arguments)
    files = options.files or subprocess.run(
        ["git", "-C", str(ROOT), "ls-files", "*.cpp", "*.h"], check=True, capture_output=True,
        text=True).stdout.split()
    long = []
    for name in files:
        path = Path(name) if Path(name).is_absolute() else ROOT / name
        for start, function, lines in functions(path):
            if lines > options.limit:
                long.append((lines, name, start, function))
    for lines, name, start, function in sorted(long, key=lambda f: (-f[0], f[1], f[2])):
        print(f"{name}:{start}: {function}: {lines} lines")
    print(f"{len(long)} functions over {options.limit} lines in {len(files)} files", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
