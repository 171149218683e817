#!/usr/bin/env python3
"""Fails on a plain pointer kept to something a scene, a script or a board owns.

A pointer to an element, a group, a picture, a particle emitter, a script, a
function, a block, a value slot, an array, an object, an inventory item, a
figure, a board or a level set that is kept past the current call (a class
member, a static, a container's element, a capture of a lambda that is kept)
must be a kept reference (HoKept<T>, source/Core/HoKept.h): the sweep and the
lifetime check find those on their own. Only the owners listed in
tools/kept-pointer-owners.txt keep plain pointers, to what they own.

What counts as a plain pointer to a kind: `Kind*` and `Kind&` (qualified or
not, const or not), such a pointer anywhere in a template's arguments
(`std::map<int, std::vector<EValue*>>`), `std::reference_wrapper<Kind>`, a
project template that keeps a `T*` of its argument (`ETree<Kind>`), a type
alias or typedef of any of those, and a class derived from a kind is a kind.
Each name of a declaration with several (`ESceneElement* a, *b;`) counts on
its own. A `static auto` counts when its initializer plainly yields a kind
pointer (a cast to one, a `new`, a function declared to return one).

A lambda is kept when it is handed to a function that takes a std::function
by value or by rvalue reference (and so keeps it), turned into or assigned to
a std::function, or stored into a std::function member, variable or
container; a lambda put in an `auto` local first is kept when that local is.
Its captures are checked by name (`[e]`, `[&e]`), by initializer
(`[e = element]`) and, for a default capture (`[=]`, `[&]`), by the names
its body uses from the function around it.

The owners file names each excused declaration by the file declaring it and
its qualified name (namespaces and classes, nested ones too):

    source/Script/HoScriptFunction.cpp: HoScriptFunction::callScript::Frame::task  # why it may
    source/SceneObjects/HoEffectWobble.cpp: wobblingElements::wobbleOnceOwners    (a static in a function)
    source/Gameplay/HoContent.cpp: HoContent::start::[scene]                       (a kept lambda's capture)

An entry that matches nothing fails the check too, naming its line.

Usage: tools/check-kept-pointers.py [--owners FILE] [source folder]
(default: source/ with tools/kept-pointer-owners.txt). Files in the owners
file are relative to the folder holding the source folder. Prints each
finding as file:line: what, and exits 1 when there is one.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The kinds a kept pointer may not point to plainly; classes that derive from
# them count too.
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
# Scenes are drawn as renderables but belong to their content, not to a
# scene, script or board: they and their kinds are no kinds here.
NOT_KINDS = {"HoScene"}
# The kept reference itself, which holds its pointer on the sweep's list.
KEPT_TEMPLATES = {"HoKept"}
# Templates that keep a `T*` to what they own (a pool's blocks).
OWNING_TEMPLATES = {"EProducer"}

KEYWORDS = {
    "if", "for", "while", "switch", "catch", "return", "sizeof", "alignof", "decltype", "static_assert",
    "new", "delete", "throw", "co_return", "co_await", "noexcept", "requires", "do", "else", "try",
}
STORAGE = re.compile(r"\b(?:static|inline|mutable|constexpr|constinit|thread_local|volatile|extern|explicit|virtual)\s+")


def strip(text):
    """Comments, strings, characters and preprocessor lines out; the lines
    stay where they were."""
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c == "#":
            j = i
            while True:  # a directive with its continued lines
                k = text.find("\n", j)
                if k < 0:
                    k = n
                    break
                if text[k - 1] != "\\":
                    break
                j = k + 1
            out.append("\n" * text.count("\n", i, k))
            i = k
            continue
        if c == "\n":
            line_start = True
        elif not c.isspace():
            line_start = False
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c == '"' or (c == "'" and not (i > 0 and text[i - 1].isalnum())):  # not a digit separator
            if c == '"' and i > 0 and text[i - 1] == "R":  # raw string
                m = re.match(r'"([^(]*)\(', text[i:])
                end = text.find(")" + m.group(1) + '"', i) if m else -1
                if end >= 0:
                    out.append('""' + "\n" * text.count("\n", i, end))
                    i = end + len(m.group(1)) + 2
                    continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def without_template_args(text):
    """`a<b<c>> d` as `a<> d`: what stays outside every template's arguments."""
    previous = None
    while previous != text:
        previous = text
        text = re.sub(r"<[^<>;{}]*>", "<>", text)
    return text


class Scope:
    __slots__ = ("kind", "name", "path", "function", "start", "end", "templates")

    def __init__(self, kind, name, path, function="", start=0, templates=()):
        self.kind, self.name, self.path, self.function = kind, name, path, function
        self.start, self.templates = start, templates


def function_name(head):
    bare = without_template_args(head)
    m = re.search(r"((?:::)?[~\w]+(?:\s*::\s*~?\w+)*|operator\s*\S+?)\s*\(", bare)
    if not m or m.group(1) in KEYWORDS:
        return None
    return re.sub(r"\s+", "", m.group(1)).lstrip(":")


def scan(text):
    """Walks the stripped text: yields ('stmt', scope, statement, line) for
    every statement and brace-initialized declaration, and ('function', scope)
    when a function's body closes (its scope has start and end set)."""
    scopes = [Scope("namespace", "", "")]
    start, line, start_line = 0, 1, 1
    for i, c in enumerate(text):
        if c == "\n":
            line += 1
            continue
        if c not in ";{}":
            continue
        stmt = text[start:i]
        outer = scopes[-1]
        first_line = start_line + leading_lines(stmt)
        if c == ";":
            yield "stmt", outer, stmt, first_line
        elif c == "{":
            head = " ".join(stmt.split())
            head = re.sub(r"^(?:(?:public|private|protected)\s*:\s*)+", "", head)
            bare = without_template_args(head)
            m = re.search(r"(?:^|[\s;>])(class|struct|union)\s+(?:alignas\s*\([^)]*\)\s*)?(?:\w+\s+)*?"
                          r"((?:\w+\s*::\s*)*\w+)\s*(?:final\s*)?(?::([^(){}]*))?$", bare)
            templates = tuple(re.findall(r"(?:typename|class)\s+(\w+)", head.split(">")[0])) \
                if head.startswith("template") else ()
            if re.search(r"\benum\b", head):
                scopes.append(Scope("other", "", outer.path, outer.function))
            elif m and outer.kind in ("namespace", "class", "function", "other") and "=" not in bare.split(m.group(1))[0][-2:]:
                name = re.sub(r"\s+", "", m.group(2))
                path = f"{outer.path}::{name}".lstrip(":") if outer.kind != "function" else f"{outer.function}::{name}"
                scopes.append(Scope("class", name, path, start=i, templates=templates))
                yield "class", scopes[-1], (m.group(3) or "", outer.name if outer.kind == "class" else ""), first_line
            elif re.search(r"\bnamespace\b", head) or head.endswith('extern ""'):
                m = re.search(r"\bnamespace\s+([\w:]+)", head)
                path = f"{outer.path}::{m.group(1)}".lstrip(":") if m else outer.path
                scopes.append(Scope("namespace", "", path))
            elif outer.kind == "function" or outer.kind == "other" and outer.function:
                scopes.append(Scope("function", "", outer.path, outer.function, start=start))
            elif re.search(r"\)\s*(?:const|override|final|noexcept|mutable|&|->\s*[\w:<>*&\s]+|\s)*$", bare) \
                    and not re.search(r"=\s*\[", bare):
                name = function_name(head) or "?"
                prefix = outer.path if outer.kind in ("class", "namespace") else outer.function
                scopes.append(Scope("function", "", outer.path, f"{prefix}::{name}".lstrip(":"), start=start))
            elif outer.kind in ("class", "namespace") and re.search(r"[\w\]]\s*=?\s*$", bare) and "(" not in bare:
                # a brace-initialized declaration: `EValue* x{}`, `T* x = {...}`
                scopes.append(Scope("init", "", outer.path, outer.function))
                yield "stmt", outer, stmt, first_line
            else:
                scopes.append(Scope("other", "", outer.path, outer.function, start=start))
        else:  # "}"
            if len(scopes) > 1:
                closed = scopes.pop()
                if closed.kind == "function" and scopes[-1].kind in ("class", "namespace"):
                    closed.end = i
                    yield "function", closed, None, None
        start = i + 1
        start_line = line


def leading_lines(stmt):
    return stmt[: len(stmt) - len(stmt.lstrip())].count("\n")


def split_top(text, separators):
    """Splits at separators outside (), [], {} and <>."""
    parts, depth, begin = [], 0, 0
    for i, c in enumerate(text):
        if c in "([{<":
            depth += 1
        elif c in ")]}>":
            depth = max(0, depth - 1)
        elif c in separators and depth == 0:
            parts.append(text[begin:i])
            begin = i + 1
    parts.append(text[begin:])
    return parts


def declarators(body):
    """(type, name) of each name a declaration declares, or [] when it is no
    variable declaration (a function, an alias, a statement)."""
    body = STORAGE.sub("", " " + body + " ").strip()
    body = re.sub(r"\[\[[^\]]*\]\]", "", body).strip()
    if not body or re.match(r"(?:using|typedef|friend|return|template|goto|break|continue|case|default)\b", body):
        return []
    # Cut every declarator's initializer: a `=` or `{` outside brackets up to
    # the next top-level comma. Template brackets count only before it.
    pieces, current, depth, init, i = [], [], 0, False, 0
    while i < len(body):
        c = body[i]
        if c in "([{" or (c == "<" and not init):
            if c == "{" and depth == 0 and not init:
                init = True
            depth += 1
        elif c in ")]}" or (c == ">" and not init):
            depth = max(0, depth - 1)
        elif c == "=" and depth == 0 and not init and body[i + 1:i + 2] != "=":
            init = True
        elif c == "," and depth == 0:
            pieces.append("".join(current))
            current, init = [], False
            i += 1
            continue
        if not init:
            current.append(c)
        i += 1
    pieces.append("".join(current))
    first = pieces[0].strip()
    if "(" in without_template_args(first) or "::*" in first or re.search(r"\boperator\b", first):
        return []
    first = re.sub(r"\s*\[[^\]]*\]\s*$", "", first)
    m = re.match(r"^(.*?[\w>*&\s])\s*\b(\w+)\s*$", first)
    if not m or not m.group(1).strip() or m.group(1).strip() in KEYWORDS or re.match(r"^[\w:]+$", first):
        return []
    type_text, name = m.group(1).strip(), m.group(2)
    if re.search(r"[^\w\s:<>,*&]", without_template_args(type_text)):
        return []  # an expression, not a type
    found = [(type_text, name)]
    base = re.sub(r"(?:\s*(?:[*&]|\bconst\b|\bvolatile\b))+$", "", type_text)
    for piece in pieces[1:]:
        piece = re.sub(r"\s*\[[^\]]*\]\s*$", "", piece.strip())
        m = re.match(r"^([*&\s]*(?:const\s*)?[*&\s]*)(\w+)$", piece)
        if m:
            found.append((base + " " + m.group(1).strip(), m.group(2)))
    return found


class Tree:
    """What the whole tree declares that the check needs: derived kinds,
    aliases, pointer-keeping templates, std::function names, keeping calls
    and functions returning kind pointers."""

    def __init__(self, texts, scans):
        self.kinds = set(KINDS)
        self.pointer_aliases = set()
        self.pointer_templates = {"reference_wrapper"}
        self.function_aliases = set()
        self.keepers = set()
        self.function_names = set()
        self.kind_functions = set()
        bases, aliases = {}, []
        # A class nested in another counts as a kind only where its outer
        # class is named: two games' `Figure` are not one kind.
        self.nested = {}
        for events in scans.values():
            for event, scope, stmt, _ in events:
                if event == "class" and stmt[0]:
                    names = set(re.findall(r"(\w+)\s*(?:<[^{;]*?>)?\s*(?:,|$)", without_template_args(stmt[0]).strip()))
                    bases.setdefault(scope.name, set()).update(names)
                    if stmt[1]:
                        self.nested.setdefault(scope.name, set()).add(stmt[1])
        for text in texts.values():
            for m in re.finditer(r"\busing\s+(\w+)\s*=\s*([^;]*);", text):
                aliases.append((m.group(1), m.group(2)))
            for m in re.finditer(r"\btypedef\s+([^;]*?)\b(\w+)\s*;", text):
                aliases.append((m.group(2), m.group(1)))
            # Templates whose members keep a `T*` or `T&` of their argument.
            for m in re.finditer(r"template\s*<\s*(?:typename|class)\s+(\w+)\s*>\s*(?:class|struct)\s+(\w+)[^;{]*\{", text):
                body = class_body(text, m.end() - 1)
                for stmt in top_level_statements(body):
                    for type_text, _ in declarators(stmt):
                        if re.search(r"\b" + m.group(1) + r"\s*(?:const\s*)?[*&]", type_text):
                            self.pointer_templates.add(m.group(2))
        self.pointer_templates -= KEPT_TEMPLATES | OWNING_TEMPLATES
        changed = True
        while changed:  # derived kinds, to any depth
            changed = False
            for name, names in bases.items():
                if name not in self.kinds and name not in NOT_KINDS and names & self.kinds:
                    self.kinds.add(name)
                    changed = True
        self.all_kinds = set(self.kinds)
        self.top_kinds = {kind for kind in self.kinds if kind not in self.nested or kind in KINDS}
        self.kinds = set(self.top_kinds)
        self.compile()
        changed = True
        while changed:  # aliases of kinds, of kind pointers and of std::function, to any depth
            changed = False
            for name, target in aliases:
                if name in self.kinds or name in self.pointer_aliases or name in self.function_aliases:
                    continue
                if re.fullmatch(r"\s*(?:const\s+)?(?:::)?(?:\w+::)*" + self.kind_pattern + r"\s*", target):
                    self.kinds.add(name)
                elif "(*)" in target or "::*" in target:
                    continue  # a function pointer, or a pointer to a member
                elif self.keeps_plain(target):
                    self.pointer_aliases.add(name)
                elif re.search(r"\bstd::function\b", target):
                    self.function_aliases.add(name)
                else:
                    continue
                changed = True
                self.compile()
        self.base_kinds = set(self.kinds)
        self.compiled = {}
        function_type = r"(?:std::function\s*<|" + "|".join(sorted(self.function_aliases) or ["\x00"]) + r")"
        self.function_type = re.compile(r"(?<![\w:])" + function_type)
        for text in texts.values():
            # Functions that take a std::function by value or by rvalue
            # reference keep it; by const reference they call it within.
            for m in re.finditer(r"(~?\w+)\s*\(([^;{}()]*(?:\([^;{}()]*\)[^;{}()]*)*)\)", text):
                for parameter in split_top(m.group(2), ","):
                    p = parameter.strip()
                    if self.function_type.match(re.sub(r"^const\s+", "", p)) and \
                            not re.search(r">\s*&(?!&)|\b\w+\s*&(?!&)\s*\w*\s*$", without_template_args(p)):
                        self.keepers.add(m.group(1))
            # A std::function parameter taken by non-const reference: what
            # is assigned to it outlives the call.
            for m in re.finditer(r"(?<![\w:])(?<!const )" + function_type, text):
                end = matching(text, m.end() - 1, "<", ">") + 1 if text[m.end() - 1] == "<" else m.end()
                n = re.match(r"\s*&(?!&)\s*(\w+)\s*[,)]", text[end:end + 200])
                if n:
                    self.function_names.add(n.group(1))
            for m in re.finditer(r"(?<![\w:])(?:(?:::)?\w+::)*" + self.kind_pattern + r"\s*(?:const\s*)?\*\s*"
                                 r"(?:\w+::)*(\w+)\s*\(", text):
                self.kind_functions.add(m.group(1))
        self.keepers -= KEYWORDS
        self.keepers.discard("function")
        # Every member, static or namespace variable of a std::function type
        # (or a container of them).
        for events in scans.values():
            for event, scope, stmt, _ in events:
                if event == "stmt" and (scope.kind in ("class", "namespace") or re.match(r"\s*static\b", stmt)):
                    for type_text, name in declarators(" ".join(stmt.split())):
                        if self.function_type.search(type_text):
                            self.function_names.add(name)

    def compile(self):
        self.kind_pattern = r"(?:" + "|".join(sorted(self.kinds, key=len, reverse=True)) + r")\b"
        qualified = r"(?<![\w:])(?:::)?(?:\w+::)*" + self.kind_pattern
        alternatives = [
            qualified + r"(?!\s*::)\s*(?:const\s*)?(?:\*|&(?!&))",
            r"(?<![\w:])(?:std::)?(?:" + "|".join(sorted(self.pointer_templates)) + r")\s*<\s*(?:const\s+)?"
            r"(?:::)?(?:\w+::)*" + self.kind_pattern,
        ]
        if self.pointer_aliases:
            alternatives.append(r"(?<![\w:])(?:\w+::)*(?:" + "|".join(sorted(self.pointer_aliases)) + r")\b(?!\s*::)")
        self.plain = re.compile("|".join(alternatives))

    def for_file(self, text):
        """The kinds of one file: the tree's, and the nested kinds whose
        outer class the file names."""
        nested = frozenset(name for name, outers in self.nested.items()
                           if name in self.all_kinds and name not in self.top_kinds
                           and any(re.search(r"\b" + outer + r"\b", text) for outer in outers))
        if nested not in self.compiled:
            saved = self.kinds
            self.kinds = self.base_kinds | nested
            self.compile()
            self.compiled[nested] = (self.kind_pattern, self.plain)
            self.kinds = saved
        self.kind_pattern, self.plain = self.compiled[nested]

    def keeps_plain(self, type_text):
        # A function's signature (`std::function<void(EValue*)>`) keeps nothing.
        previous = None
        while previous != type_text:
            previous = type_text
            type_text = re.sub(r"\([^()]*\)", "", type_text)
        return bool(self.plain.search(type_text))

    def yields_kind(self, expression):
        """Whether an initializer plainly yields a pointer to a kind: a cast
        to one, a `new` of one, or a call of a function declared to return one."""
        e = expression.strip()
        kind = r"\s*(?:const\s+)?(?:::)?(?:\w+::)*" + self.kind_pattern + r"\s*(?:const\s*)?[*&]"
        calls = "|".join(sorted(self.kind_functions)) or "\x00"
        return bool(re.search(r"\b(?:static_cast|dynamic_cast|reinterpret_cast|const_cast)\s*<" + kind, e)
                    or re.match(r"\(" + kind + r"\s*\)", e)
                    or re.match(r"new\s+(?:::)?(?:\w+::)*" + self.kind_pattern, e)
                    or re.match(r"(?:[\w:]+(?:\.|->|::))*(?:" + calls + r")\s*\(", e))


def matching(text, i, open_char, close_char):
    depth = 0
    for j in range(i, len(text)):
        if text[j] == open_char:
            depth += 1
        elif text[j] == close_char:
            depth -= 1
            if depth == 0:
                return j
    return len(text) - 1


def class_body(text, brace):
    return text[brace + 1:matching(text, brace, "{", "}")]


def top_level_statements(body):
    depth, begin = 0, 0
    for i, c in enumerate(body):
        if c == "{":
            if depth == 0:
                yield body[begin:i]
            depth += 1
        elif c == "}":
            depth -= 1
            if depth == 0:
                begin = i + 1
        elif c == ";" and depth == 0:
            yield re.sub(r"^\s*(?:(?:public|private|protected)\s*:\s*)+", "", body[begin:i])
            begin = i + 1


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


LAMBDA_BEFORE = re.compile(r"(?:[(,={;:?!&|}]|\breturn)\s*$")


def lambdas(text, begin, end):
    """(start, capture list start and end, body start and end) of every lambda
    between begin and end."""
    i = begin
    while True:
        i = text.find("[", i, end)
        if i < 0:
            return
        if text[i + 1:i + 2] == "[" or not LAMBDA_BEFORE.search(text[max(0, i - 40):i]) \
                or text[max(0, i - 2):i] == "::":
            i += 1 + (text[i + 1:i + 2] == "[")
            continue
        close = matching(text, i, "[", "]")
        j = close + 1
        m = re.compile(r"\s*(?:<[^>]*>\s*)?").match(text, j)
        j = m.end()
        if text[j:j + 1] not in ("(", "{") and not re.match(r"(?:mutable|constexpr|noexcept|->)", text[j:j + 10]):
            i += 1
            continue
        if text[j:j + 1] == "(":
            j = matching(text, j, "(", ")") + 1
        body = text.find("{", j, end)
        if body < 0 or text[j:body].strip(" \t\n") and not re.fullmatch(r"\s*(?:(?:mutable|constexpr|noexcept)\s*)*"
                                                                         r"(?:->\s*[^{;]*)?", text[j:body]):
            i += 1
            continue
        body_end = matching(text, body, "{", "}")
        yield i, close, body, body_end
        i = close + 1


def statement_before(text, i, floor):
    """The text of the statement that reaches position i (from its start)."""
    paren, brace = 0, 0
    j = i - 1
    while j >= floor:
        c = text[j]
        if c in ")]":
            paren += 1
        elif c in "([":
            paren -= 1
        elif c == "}":
            brace += 1
        elif c == "{":
            if brace == 0:
                # an open brace around this: a block ends the statement, a
                # braced list (`f({a, [x] {}})`, `T{...}`) does not
                before = text[max(floor, j - 40):j].rstrip()
                if not re.search(r"(?:[(,=]|\breturn|[\w>](?<!\belse)(?<!\bdo)(?<!\btry)(?<!\bmutable))$", before):
                    break
            else:
                brace -= 1
        elif c == ";" and paren <= 0 and brace == 0:
            break
        j -= 1
    return text[j + 1:i]


class Checker:
    def __init__(self, tree, owners):
        self.tree, self.owners = tree, owners
        self.findings = []
        self.matched = set()

    def report(self, path, line, qualified, what):
        entry = (path, qualified)
        if entry in self.owners:
            self.matched.add(entry)
            return
        self.findings.append(f"{path}:{line}: {qualified} {what}")

    def check_file(self, path, text, events):
        tree = self.tree
        tree.for_file(text)
        functions = []
        for event, scope, stmt, line in events:
            if event == "function":
                functions.append(scope)
                continue
            if event == "class":
                continue
            body = " ".join(stmt.split())
            label = re.match(r"\s*(?:(?:public|private|protected)\s*:\s*)+", stmt)
            if label:  # the declaration's own line, after the access label
                line += label.group(0).count("\n") - leading_lines(stmt)
                body = re.sub(r"^(?:(?:public|private|protected)\s*:\s*)+", "", body)
            if not body or body.startswith(("extern ", "friend ")):
                continue
            is_static = bool(re.match(r"(?:(?:inline|constexpr|constinit|const)\s+)*(?:static|thread_local)\b", body))
            if scope.kind in ("class",):
                where = scope.path
            elif scope.kind == "namespace":
                where = scope.path
            elif is_static:
                where = scope.function
            else:
                continue
            for type_text, name in declarators(body):
                if scope.kind == "namespace" and re.search(r"\w\s*::\s*" + name + r"\s*(?:[=;{\[]|$)", body):
                    continue  # a static member's definition: its declaration is checked
                plain = tree.keeps_plain(type_text)
                if not plain and re.fullmatch(r"(?:const\s+)?auto\s*[*&]?\s*(?:const\s*)?", type_text) and is_static:
                    init = re.split(r"(?<![=!<>])=(?!=)", body, 1)
                    plain = len(init) > 1 and tree.yields_kind(init[1])
                if not plain:
                    continue
                qualified = f"{where}::{name}".lstrip(":")
                kind = "member" if scope.kind == "class" and not is_static else "static"
                self.report(path, line, qualified, f"keeps a plain pointer ({kind}): {body}")
        for function in functions:
            self.check_lambdas(path, text, function)

    def check_lambdas(self, path, text, function):
        tree = self.tree
        begin, end = function.start, function.end
        for start, close, body, body_end in lambdas(text, begin, end):
            prefix = statement_before(text, start, begin)
            if not self.kept(prefix, text, body_end, end):
                continue
            captures = text[start + 1:close]
            default = None
            offset = start + 1
            for item in split_top(captures, ","):
                where = offset + len(item) - len(item.lstrip())
                offset += len(item) + 1
                item = item.strip()
                if item in ("=", "&"):
                    default = item
                    continue
                m = re.match(r"^(&?)\s*(\w+)\s*(?:(=|\{)\s*(.*?)\s*\}?)?$", item, re.S)
                if not m or m.group(2) == "this":
                    continue
                name = m.group(2)
                if m.group(3):
                    initializer = m.group(4)
                    plain = tree.yields_kind(initializer) or (
                        re.fullmatch(r"(?:std::move\()?\*?(\w+)\)?", initializer)
                        and self.declared_plain(text, begin, start, re.fullmatch(r"(?:std::move\()?\*?(\w+)\)?",
                                                                                 initializer).group(1)))
                else:
                    plain = self.declared_plain(text, begin, start, name)
                if plain:
                    self.report(path, line_of(text, where), f"{function.function}::[{name}]",
                                f"is a kept lambda's capture of a plain pointer: {item}")
            if default:
                inner = text[body + 1:body_end]
                seen = set()
                for m in re.finditer(r"(?<![\w.>:])(\w+)\b(?!\s*::)", inner):
                    name = m.group(1)
                    if name in seen or name in KEYWORDS:
                        continue
                    seen.add(name)
                    if re.search(r"(?<![\w.>])\b" + name + r"\s*[;=,){\[](?!=)", inner[:m.start()]) and \
                            self.declared_plain(inner, 0, m.start(), name):
                        continue  # declared in the lambda itself
                    if self.declared_plain(text, begin, start, name) and not self.declared_anything(inner, name):
                        self.report(path, line_of(text, body + 1 + m.start()), f"{function.function}::[{name}]",
                                    f"is a kept lambda's capture ([{default}]) of a plain pointer used in its body")

    def kept(self, prefix, text, after, end):
        tree = self.tree
        if tree.function_type.search(prefix) and not re.match(r"\s*(?:const\s+)?[\w:]*function\w*\s*<[^;]*>\s*&?\s*\w+\s*[={(]", prefix.strip()) \
                and not re.match(r"\s*(?:const\s+)?(?:" + "|".join(sorted(tree.function_aliases) or ["\x00"]) + r")\s*&?\s*\w+\s*[={(]", prefix.strip()):
            return True  # turned into a std::function that is not a local's
        calls = re.findall(r"(~?\w+)\s*[({]", prefix)
        if any(name in tree.keepers for name in calls):
            return True
        names = re.findall(r"(?<![\w])(\w+)\s*(?:=|\(|\{|\.\s*(?:push_back|emplace_back|push_front|emplace_front|insert|emplace|"
                           r"try_emplace|insert_or_assign)\s*\()", prefix)
        if any(name in tree.function_names for name in names) and not re.match(
                r"\s*(?:const\s+)?(?:std::function\s*<[^;]*>|" + "|".join(sorted(tree.function_aliases) or ["\x00"])
                + r")\s*&?\s*\w+\s*[={(]", prefix):
            return True
        local = re.match(r"\s*(?:const\s+)?(?:auto|std::function\s*<[^;]*>|" + "|".join(sorted(tree.function_aliases) or ["\x00"])
                         + r")\s*&?\s*(\w+)\s*=\s*$", prefix)
        if local:  # a local lambda: kept when the local is handed on to be kept
            name = local.group(1)
            rest = text[after:end]
            for m in re.finditer(r"\b" + name + r"\b", rest):
                statement = statement_before(rest, m.start(), 0)
                if self.kept(statement, rest, m.end(), len(rest)):
                    return True
        return False

    def declared_plain(self, text, begin, end, name):
        """Whether the last declaration of name between begin and end (a
        parameter or a local) is a plain pointer to a kind."""
        region = text[begin:end]
        last = None
        for m in re.finditer(r"([\w:<>,*&\s]*?[\w>*&])\s*\b" + name + r"\b\s*(?=[=;,){\[:])", region):
            type_text = m.group(1).strip()
            type_text = split_top(re.split(r"[;{}(]", type_text)[-1], ",")[-1].strip()
            if not type_text or type_text.split()[-1] in KEYWORDS or type_text in KEYWORDS:
                continue
            after = region[m.end():m.end() + 3].lstrip()
            last = (type_text, m.end(), after)
        if not last:
            return False
        type_text, at, after = last
        type_text = STORAGE.sub("", type_text + " ").strip()
        if re.fullmatch(r"(?:const\s+)?auto\s*[*&]?\s*(?:const\s*)?", type_text):
            init = re.match(r"\s*=\s*([^;]*)", region[at:])
            return bool(init) and self.tree.yields_kind(init.group(1))
        if re.search(r"[^\w\s:<>,*&]", type_text) or re.search(r"\b\w+\s+\w+\s*[*&]?\s*$", type_text.split("<")[0]) and \
                not re.match(r"(?:const|unsigned|signed|long|short|struct|class)\b", type_text):
            return False
        return self.tree.keeps_plain(type_text)

    def declared_anything(self, inner, name):
        return bool(re.search(r"[\w>*&]\s+\*?&?" + name + r"\s*[=;{(]", inner))


def read_owners(path):
    owners, problems = {}, []
    with open(path) as f:
        for number, raw in enumerate(f, 1):
            entry = raw.split("#", 1)[0].strip()
            if not entry:
                continue
            m = re.fullmatch(r"(\S+):\s+(\S+)", entry)
            if not m:
                problems.append(f"{path}:{number}: an owner entry is `file: Qualified::name  # reason`, not `{entry}`")
                continue
            if (m.group(1), m.group(2)) in owners:
                problems.append(f"{path}:{number}: the owner entry {entry} is listed twice")
            owners[(m.group(1), m.group(2))] = number
    return owners, problems


def main(arguments):
    owners_path = os.path.join(ROOT, "tools", "kept-pointer-owners.txt")
    if arguments[:1] == ["--owners"]:
        owners_path, arguments = arguments[1], arguments[2:]
    folder = os.path.abspath(arguments[0] if arguments else os.path.join(ROOT, "source"))
    base = os.path.dirname(folder)
    owners, problems = read_owners(owners_path)
    texts = {}
    for parent, _, files in os.walk(folder):
        for file in sorted(files):
            if file.endswith((".h", ".cpp")):
                path = os.path.join(parent, file)
                with open(path, encoding="utf-8", errors="replace") as f:
                    texts[os.path.relpath(path, base)] = strip(f.read())
    scans = {path: list(scan(text)) for path, text in texts.items()}
    checker = Checker(Tree(texts, scans), owners)
    for path in sorted(texts):
        checker.check_file(path, texts[path], scans[path])
    shown = os.path.relpath(owners_path) if not os.path.relpath(owners_path).startswith("..") else owners_path
    for entry, number in sorted(owners.items(), key=lambda item: item[1]):
        if entry not in checker.matched:
            problems.append(f"{shown}:{number}: the owner entry {entry[0]}: {entry[1]} matches no plain pointer")
    for finding in sorted(checker.findings) + problems:
        print(finding)
    if checker.findings:
        print(f"{len(checker.findings)} plain pointers kept to what a scene, a script or a board owns: "
              "make each a HoKept<T> (source/Core/HoKept.h), or list its owner in tools/kept-pointer-owners.txt",
              file=sys.stderr)
    return 1 if checker.findings or problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
