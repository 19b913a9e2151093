#!/usr/bin/env python3
"""Fails when a function of src/ or tools/ is longer than 100 lines.

A function's length runs from the first line of its declaration to its closing brace, lambdas
inside it included. The sources are read as text: comments, strings, character literals and
preprocessor lines are blanked out, then the braces are counted. A brace opened outside any
function body starts a body when what stands before it is a parameter list (with its qualifiers,
a trailing return type or a constructor's initializers); a namespace, a class or an initializer
is only stepped into or over. Fast enough to run on every test run, and exact for the way this
code base is written (clang-format's layout, no macros that open a body).

A function still waiting to be split may stand in scripts/long-functions.txt ("path name" a
line, the name as declared); an entry that no longer names a long function fails the check too,
so that the list only shrinks.

Usage: check-function-length.py [--max N] [PATH ...]   (src/ and tools/ of this tree by default)
"""
import argparse
import pathlib
import re
import sys

SOURCE_SUFFIXES = {".h", ".cpp"}
QUALIFIERS = {"const", "noexcept", "override", "final", "mutable", "try"}
ACCESS_LABEL = re.compile(r"\b(?:(?:public|private|protected)(?:\s+slots)?|signals|Q_OBJECT)\s*$")
SCOPE_KEYWORDS = re.compile(r"^(?:template\s*<.*>\s*)?(?:class|struct|union|enum)\b", re.S)


def blanked(text):
    """The text with comments, literals and preprocessor lines turned to spaces, lines kept."""
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c == "#":
            # A directive runs to the end of its line, and on over escaped line ends.
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    out.append(" \n")
                    i += 2
                    continue
                out.append(" ")
                i += 1
            continue
        if c == "\n":
            out.append(c)
            line_start = True
            i += 1
            continue
        if not c.isspace():
            line_start = False
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                out.append(" ")
                i += 1
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
        elif c == "R" and text.startswith('R"', i) and not (i and (text[i - 1].isalnum() or text[i - 1] == "_")):
            open_paren = text.find("(", i + 2)
            delimiter = text[i + 2 : open_paren]
            end = text.find(")" + delimiter + '"', open_paren)
            end = n if end < 0 else end + len(delimiter) + 2
            out.append('""' + re.sub(r"[^\n]", " ", text[i + 2 : end]))
            i = end
        elif c in "\"'":
            # A quote after a digit is a digit separator (1'000), not a character literal.
            if c == "'" and i and text[i - 1].isalnum():
                out.append(" ")
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * (j - i - 1) + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def opens_body(header):
    """Whether a brace after `header`, outside any function, opens a function's body."""
    header = header.strip()
    if not header or "(" not in header or SCOPE_KEYWORDS.match(header):
        return False
    if re.match(r"^(?:inline\s+)?namespace\b|^extern\b", header):
        return False
    if header.endswith(")") or header.endswith("}"):
        return True
    last = re.search(r"(\w+)$", header)
    if last and last.group(1) in QUALIFIERS:
        return True
    # A trailing return type: "auto f() -> Type {".
    return "->" in header[header.rfind(")") :] and header.rstrip()[-1:].isalnum()


def is_initializer(header):
    """Whether a brace after `header` that opens no body is a brace initializer of a member."""
    header = header.strip()
    return "(" in header and not SCOPE_KEYWORDS.match(header) and not header.endswith("=")


def name_of(header):
    """The name a function's declaration gives it, as written ("Class::member")."""
    header = re.sub(r"^template\s*<.*?>\s*", "", header.strip(), flags=re.S)
    match = re.search(r"([\w:~]+|operator\W+)\s*\(", header)
    return match.group(1) if match else header


def long_functions(path, most):
    """(first line, last line, name) of each function in `path` longer than `most` lines."""
    text = blanked(path.read_text(encoding="utf-8", errors="replace"))
    found = []
    header_start = 0  # where the declaration before the next brace began
    depth = 0  # braces open inside the current body, or inside an initializer being skipped
    body_from = None  # where the current body's declaration began; None for an initializer
    for i, c in enumerate(text):
        if depth:
            depth += {"{": 1, "}": -1}.get(c, 0)
            if depth == 0 and body_from is not None:
                first = text.count("\n", 0, body_from) + 1
                last = text.count("\n", 0, i) + 1
                if last - first + 1 > most:
                    found.append((first, last, name))
                header_start = i + 1
            continue
        if c == "{":
            header = text[header_start:i]
            if opens_body(header):
                depth, name = 1, name_of(header)
                body_from = header_start + len(header) - len(header.lstrip())
            elif is_initializer(header):
                # A brace initializer inside a declaration (a constructor's member, a default
                # member value): the declaration goes on after it.
                depth, body_from = 1, None
            else:
                header_start = i + 1
        elif c in ";}" or (c == ":" and ACCESS_LABEL.search(text[header_start:i])):
            header_start = i + 1
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--max", type=int, default=100, help="the longest a function may be")
    parser.add_argument("paths", nargs="*", type=pathlib.Path)
    args = parser.parse_args()
    root = pathlib.Path(__file__).resolve().parent.parent
    paths = args.paths or [root / "src", root / "tools"]
    files = sorted(
        f for p in paths for f in ([p] if p.is_file() else p.rglob("*")) if f.suffix in SOURCE_SUFFIXES
    )
    waiting = set()
    for line in (root / "scripts" / "long-functions.txt").read_text().splitlines():
        if line.strip() and not line.startswith("#"):
            waiting.add(tuple(line.split(maxsplit=1)))
    failed = False
    for f in files:
        full = f.resolve()
        shown = full.relative_to(root).as_posix() if full.is_relative_to(root) else str(full)
        for first, last, name in long_functions(f, args.max):
            if (shown, name) in waiting:
                waiting.discard((shown, name))
                continue
            print(f"{shown}:{first}: {name} has {last - first + 1} lines (at most {args.max})", file=sys.stderr)
            failed = True
    for shown, name in sorted(waiting) if not args.paths else []:
        print(f"scripts/long-functions.txt: {shown} {name} is no longer long: take it off", file=sys.stderr)
        failed = True
    if failed:
        print("check-function-length: split the functions above", file=sys.stderr)
        return 1
    print(f"check-function-length: no function of {len(files)} files is longer than {args.max} lines")
    return 0


if __name__ == "__main__":
    sys.exit(main())
