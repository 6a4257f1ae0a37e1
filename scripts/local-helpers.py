#!/usr/bin/env python3
"""List the helpers that .cpp files under src/ define file-locally.

Counts, per name, the .cpp files that define it with internal linkage at namespace scope:
  - function definitions (a body, not a bare declaration) inside `namespace {` or marked
    `static`;
  - constants (`const` / `constexpr` variables) inside `namespace {`, marked `static`, or
    plainly at namespace scope (a namespace-scope const has internal linkage unless it is
    `extern` or `inline`).
Types (struct, class, enum), member functions, lambdas and locals inside functions are not
counted; overloads in one file count once. It is a regex/brace scan over the sources with
comments and literals blanked out, not a parser: macros that open or close braces would fool
it, and the project has none at namespace scope.

usage: scripts/local-helpers.py [--all] [--min N] [ROOT]
  ROOT   the source folder (default: src/ beside this script)
  --all  list every file-local name, also those defined in one file only
  --min  list the names defined in at least N files (default 2)
Prints the names (most copies first) with their files, then the count of names defined in 2+
and in 3+ files.
"""
import argparse
import pathlib
import re
import sys
from collections import defaultdict

IDENT = re.compile(r"[A-Za-z_]\w*")
KEYWORDS = {"const", "constexpr", "static", "inline", "noexcept", "override", "final",
            "operator", "return", "if", "while", "for", "switch", "sizeof", "decltype"}


def blank(text):
    """Comments, string and character literals and preprocessor lines, replaced by spaces
    (newlines kept), so that braces and semicolons in them do not count."""
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c == "#":
            # a preprocessor line, with its continuations
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    out.append("\n")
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
            continue
        if text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("".join("\n" if ch == "\n" else " " for ch in text[i:j]))
            i = j
            continue
        if c == "R" and text.startswith('R"', i) and (i == 0 or not text[i - 1].isalnum()):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if m:
                end = text.find(")" + m.group(1) + '"', i)
                end = n if end < 0 else end + len(m.group(1)) + 2
                out.append('""' + "".join("\n" if ch == "\n" else " " for ch in text[i + 2:end]))
                i = end
                continue
        if c == '"' or (c == "'" and not (i > 0 and text[i - 1].isalnum())):
            # a literal; a quote after a digit or letter is a digit separator (1'000)
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * (min(j, n) - i - 1) + (c if j < n else ""))
            i = j + 1
            continue
        out.append(c)
        i += 1
    return "".join(out)


def strip_templates(header):
    """`template <...>` prefixes removed."""
    while True:
        m = re.match(r"\s*template\s*<", header)
        if not m:
            return header
        depth, j = 1, m.end()
        while j < len(header) and depth:
            depth += {"<": 1, ">": -1}.get(header[j], 0)
            j += 1
        header = header[j:]


def first_paren_name(header):
    """The identifier just before the first `(` outside angle brackets, or None."""
    depth = 0
    for i, ch in enumerate(header):
        if ch == "<":
            depth += 1
        elif ch == ">":
            depth = max(0, depth - 1)
        elif ch == "(" and depth == 0:
            before = header[:i].rstrip()
            m = re.search(r"(~?[A-Za-z_]\w*)$", before)
            if not m or "::" in before[max(0, m.start() - 2):m.start()]:
                return None  # qualified: a member or a name of another namespace
            if re.search(r"\boperator\s*\S*$", before):
                return None
            return m.group(1)
    return None


def variable_name(header):
    """The name of a variable declared by `header` (text before `=` / `{` / `;`)."""
    header = re.split(r"=|\{|;", header, 1)[0]
    header = re.sub(r"\[[^\]]*\]\s*$", "", header.strip())  # array bounds
    names = [m for m in IDENT.findall(header) if m not in KEYWORDS]
    return names[-1] if names else None


def is_constant(header, local):
    """A header of a const variable with internal linkage at namespace scope."""
    if "(" in header.split("=", 1)[0] and "{" not in header.split("=", 1)[0]:
        return False  # a function declaration or a call-initialised object with parens
    words = set(IDENT.findall(header.split("=", 1)[0]))
    if "using" in words or "typedef" in words or "extern" in words or "friend" in words:
        return False
    if not ({"const", "constexpr"} & words):
        return False
    return local or "static" in words or "inline" not in words


def scan(path):
    """(functions, constants): the file-local names defined in one .cpp file."""
    text = blank(path.read_text(encoding="utf-8", errors="replace"))
    functions, constants = set(), set()
    stack = []  # 'anon', 'ns', or 'other' for each open brace
    start = 0  # where the current namespace-scope declaration began
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        at_ns = all(k in ("anon", "ns") for k in stack)
        if c == "{":
            header = text[start:i]
            if at_ns:
                body = strip_templates(header).strip()
                local = "anon" in stack or re.match(r"(\w+\s+)*static\b", body) is not None
                if re.fullmatch(r"(inline\s+)?namespace", body):
                    stack.append("anon")
                    start = i + 1
                elif re.match(r"(inline\s+)?namespace\b", body) or body.startswith("extern"):
                    stack.append("ns")
                    start = i + 1
                elif re.match(r"(\w+\s+)*(struct|class|union|enum)\b", body) and "=" not in body:
                    stack.append("other")
                elif re.search(r"\)\s*(const\s*)?(noexcept\s*)?(->\s*[^{]*)?$", body) and (
                        "=" not in body.split("(", 1)[0]):
                    name = first_paren_name(body)
                    if local and name:
                        functions.add(name)
                    stack.append("other")
                else:
                    # a braced initialiser: the declaration goes on to its ';'
                    if is_constant(body, local):
                        name = variable_name(body)
                        if name:
                            constants.add(name)
                    stack.append("init")
            else:
                stack.append("other")
            i += 1
            continue
        if c == "}":
            kind = stack.pop() if stack else "ns"
            if all(k in ("anon", "ns") for k in stack) and kind != "init":
                start = i + 1
            i += 1
            continue
        if c == ";" and at_ns:
            header = strip_templates(text[start:i]).strip()
            if header and not header.startswith("}"):
                local = "anon" in stack or re.match(r"(\w+\s+)*static\b", header)
                if "=" in header and is_constant(header, bool(local)):
                    name = variable_name(header)
                    if name:
                        constants.add(name)
            start = i + 1
        i += 1
    return functions, constants


def main():
    here = pathlib.Path(__file__).resolve().parent
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("root", nargs="?", default=str(here.parent / "src"))
    ap.add_argument("--all", action="store_true")
    ap.add_argument("--min", type=int, default=2)
    args = ap.parse_args()
    root = pathlib.Path(args.root)
    where = defaultdict(set)
    kind = {}
    for path in sorted(root.rglob("*.cpp")):
        functions, constants = scan(path)
        rel = path.relative_to(root).as_posix()
        for name in functions:
            where[name].add(rel)
            kind.setdefault(name, "function")
        for name in constants:
            where[name].add(rel)
            kind.setdefault(name, "constant")
    least = 1 if args.all else args.min
    rows = sorted(((len(files), name) for name, files in where.items() if len(files) >= least),
                  key=lambda r: (-r[0], r[1]))
    for count, name in rows:
        print(f"{name} ({kind[name]}, {count}): {' '.join(sorted(where[name]))}")
    two = sum(1 for files in where.values() if len(files) >= 2)
    three = sum(1 for files in where.values() if len(files) >= 3)
    print(f"file-local names: {len(where)}")
    print(f"defined in 2+ files: {two}")
    print(f"defined in 3+ files: {three}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
