#!/usr/bin/env python3
"""Fails on a plain pointer kept to something a scene, a script or a board owns.

A pointer to an element, a group, a picture, a particle emitter, a script, a
function, a block, a value slot, an array, an object, an inventory item, a
figure, a board or a level set that is kept past the current call (a class
member, a static, a container's element, a capture of a lambda that is kept)
must be a kept reference (HoKept<T>, source/Core/HoKept.h): the sweep and the
lifetime check find those on their own. Only the owners listed in
tools/kept-pointer-owners.txt keep plain pointers, to what they own.

Usage: tools/check-kept-pointers.py [source folder]   (default: source/)
Prints each finding as file:line: what, and exits 1 when there is one.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The kinds a kept pointer may not point to plainly, with the classes that
# derive from them.
KINDS = [
    # elements, groups and pictures
    "ESceneElement", "EFigure", "ESceneGroup",
    "HoRenderable", "HoSceneImage", "HoAnimatedImage", "HoDrawableImage", "HoCustomImage",
    "HoRenderImage", "HoBlankRenderable", "ERenderer",
    # particle emitters
    "HoParticleSystemInstance",
    # scripts and what they hold
    "HoScriptContext", "HoScriptFunction", "HoScriptBlock", "HoScriptTask", "HoScriptSignal",
    "HoScriptVariable", "EValue", "EValueArray", "HoScriptObject",
    # inventory items
    "HoInventoryItem", "HoAparatusInventoryItem", "HoGroupInventoryItem", "HoInventoryIhoItem",
    "HoPlusInventoryItem",
    # hidden-object items, and the figures the engine draws for items and shooters
    "HoSceneHOItem", "HoFigure",
    # what every element is drawn as, and a board's figure part
    "ERenderable", "EElement",
    # a script's pending callbacks
    "HoScriptClosure",
    # boards, their figures, tiles and level sets
    "ETable", "EMatch3", "EField", "HoMahjongBoard", "HoMahjongTile", "EMatch3Levels", "ELevelSet",
]
KIND = r"(?:" + "|".join(KINDS) + r")"
# A raw pointer or reference to a kind: `ESceneElement*`, `const EValue *`,
# `HoScriptBlock&`; not a kept reference's `HoKept<ESceneElement>`.
RAW = re.compile(r"(?<![\w<:])(?:const\s+)?(?:class\s+|struct\s+)?" + KIND + r"\s*(?:const\s*)?(\*|&(?!&))")
RAW_IN_TEMPLATE = re.compile(r"<[^;]*?(?<![\w:])" + KIND + r"\s*(?:const\s*)?\*")

# Calls and members that keep the lambda they are given.
KEEPS_LAMBDA = re.compile(r"\b(retireAction|std::function|addHolderRow|addObserver|setCallback|onDrop)\b")


def strip(text):
    """Comments, strings and characters out; the lines stay where they were."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c == '"' or c == "'":
            if c == '"' and i > 0 and text[i - 1] == "R":  # raw string
                m = re.match(r'"([^(]*)\(', text[i:])
                end = text.find(")" + m.group(1) + '"', i) if m else -1
                if end >= 0:
                    out.append('""' + "\n" * text.count("\n", i, end))
                    i = end + len(m.group(1)) + 2
                    continue
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def statements(text):
    """(kind of the innermost scope, its name, statement text, line) of every
    statement; scopes are 'class', 'function', 'namespace' and 'other'."""
    scopes = [("namespace", "")]
    start, line, start_line = 0, 1, 1
    for i, c in enumerate(text):
        if c == "\n":
            line += 1
        if c not in ";{}":
            continue
        stmt = text[start:i]
        if c == ";":
            yield scopes[-1][0], scopes[-1][1], stmt, start_line + leading_lines(stmt)
        elif c == "{":
            head = " ".join(stmt.split())
            m = re.search(r"(?:^|[\s;>])(class|struct|union)\s+(?:\w+\s+)*?(\w+)\s*(?:final\s*)?(?::[^(){}]*)?$", head)
            if head.startswith("enum") or re.search(r"\benum\b", head):
                scopes.append(("other", ""))
            elif m and "(" not in head.split(m.group(1), 1)[1]:
                scopes.append(("class", m.group(2)))
            elif re.search(r"\bnamespace\b", head) or head.endswith('extern ""'):
                scopes.append(("namespace", ""))
            elif re.search(r"\)\s*(const|override|final|noexcept|mutable|->\s*[\w:<>*&]+|\s)*$", head) or head in ("do", "else", "try") or re.search(r"\b(else|do|try)$", head):
                scopes.append(("function", ""))
            elif scopes[-1][0] == "class" and re.search(r"\w\s*$", head) and "=" not in head:
                # a member's brace initializer: `EValue* x{}` is a statement
                scopes.append(("init", scopes[-1][1]))
                yield scopes[-2][0], scopes[-2][1], stmt, start_line + leading_lines(stmt)
            else:
                scopes.append(("other", scopes[-1][1] if scopes[-1][0] in ("class", "init") else ""))
        else:  # "}"
            if len(scopes) > 1:
                scopes.pop()
        start = i + 1
        start_line = line


def leading_lines(stmt):
    return len(stmt) - len(stmt.lstrip("\n \t")) and stmt[: len(stmt) - len(stmt.lstrip())].count("\n")


def is_function_declaration(stmt):
    if re.search(r"\boperator\b", stmt):
        return True
    head = re.split(r"=|\{", stmt, 1)[0]
    return "(" in head


def findings_in(path, text, owners):
    stripped = strip(text)
    lines = stripped.split("\n")
    found = []
    for scope, name, stmt, line in statements(stripped):
        body = " ".join(stmt.split())
        if not body or body.startswith(("using ", "typedef ", "friend ", "return ", "template", "#")):
            continue
        label = re.match(r"\s*(?:public|private|protected)\s*:(\s*)", stmt)
        if label:  # the declaration's own line, after the access label
            line += label.group(1).count("\n")
            body = re.sub(r"^(public|private|protected)\s*:\s*", "", body)
        if "::*" in body:  # a pointer to a member names no object
            continue
        if scope in ("class", "init"):
            if is_function_declaration(body) and not RAW_IN_TEMPLATE.search(body.split("(")[0]):
                continue
            if not (RAW.search(re.split(r"=", body, 1)[0]) or RAW_IN_TEMPLATE.search(body)):
                continue
            if name in owners or f"{name}::{member_name(body)}" in owners:
                continue
            found.append((line, f"{name}::{member_name(body)} keeps a plain pointer: {body}"))
        elif body.startswith("static ") or (scope == "namespace" and not is_function_declaration(body)):
            decl = re.split(r"=", body, 1)[0]
            if "(" in decl or body.startswith("extern "):
                continue
            if RAW.search(decl) or RAW_IN_TEMPLATE.search(decl):
                if member_name(body) in owners:
                    continue
                found.append((line, f"the static {member_name(body)} keeps a plain pointer: {body}"))
    # Lambdas a call or a member keeps, capturing a plain pointer by name.
    for number, text_line in enumerate(lines, 1):
        if not KEEPS_LAMBDA.search(text_line):
            continue
        for capture in re.finditer(r"\[([^\[\]]*)\]\s*(?:\(|\{|mutable\b)", text_line):
            for item in capture.group(1).split(","):
                item = item.strip()
                m = re.match(r"^&?\s*(\w+)(?:\s*=\s*(.*))?$", item)
                if not m or m.group(1) in ("this",):
                    continue
                ident = m.group(1)
                before = "\n".join(lines[max(0, number - 150):number])
                if re.search(KIND + r"\s*(?:const\s*)?[*&]\s*(?:const\s+)?" + re.escape(ident) + r"\b", before):
                    found.append((number, f"a kept lambda captures the plain pointer {ident}"))
    return found


def member_name(body):
    decl = re.split(r"=|\{", body, 1)[0].strip()
    decl = re.sub(r"\[[^\]]*\]\s*$", "", decl).strip()
    m = re.search(r"(\w+)\s*$", decl)
    return m.group(1) if m else "?"


def read_owners(path):
    owners = set()
    with open(path) as f:
        for raw in f:
            entry = raw.split("#", 1)[0].strip()
            if entry:
                owners.add(entry)
    return owners


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "source")
    owners = read_owners(os.path.join(ROOT, "tools", "kept-pointer-owners.txt"))
    findings = []
    for base, _, files in os.walk(folder):
        for file in sorted(files):
            if not file.endswith((".h", ".cpp")):
                continue
            path = os.path.join(base, file)
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for line, what in findings_in(path, text, owners):
                findings.append(f"{os.path.relpath(path, ROOT)}:{line}: {what}")
    for finding in sorted(findings):
        print(finding)
    if findings:
        print(f"{len(findings)} plain pointers kept to what a scene, a script or a board owns: "
              "make each a HoKept<T> (source/Core/HoKept.h), or list its owner in tools/kept-pointer-owners.txt",
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
