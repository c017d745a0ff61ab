#!/usr/bin/python3
"""Regenerates shading_corpus.inc: every shading object of the listed corpus
files as `mutool show FILE grep` prints it (one object a line). Needs mutool;
CI never runs it.

One row per shading object:
  {path, object, named, type, family, {Coords}, {Domain}, {Extend}, {function ids}}
named: 1 when a Shading resource dictionary names the object (such shadings
are read when their page is begun), else 0 (named only by a pattern).
family: the ColorSpace family code (a name, the first name of an array, or
either through references); 0 when there is none.
Coords, Domain and Extend are empty when the dictionary has none; function
ids are the references of Function (one, or each element of an array), an
in-place function being {shading, running count}.

Usage: make_shading_corpus.py [corpus-dir] > shading_corpus.inc
"""

import os
import re
import subprocess
import sys

FILES = [
    "robustness/graphics/function_based_shading.pdf",
    "robustness/graphics/ShowText-ShadingPattern.pdf",
    "robustness/graphics/pattern_text_embedded_font.pdf",
    "robustness/filter-ccitt/issue13372.pdf",
    "robustness/filter-ccitt/issue13561_reduced.pdf",
    "robustness/damaged/operator_list_cycle.pdf",
    "robustness/font-type3/ContentStreamNoCycleType3insideType3.pdf",
    "tables/camelot/health.pdf",
    "tables/icdar2013/us-028.pdf",
    "tables/icdar2013/us-007.pdf",
]

FAMILIES = {
    "DeviceGray": 1, "G": 1, "DeviceRGB": 2, "RGB": 2, "DeviceCMYK": 3, "CMYK": 3,
    "CalGray": 4, "CalRGB": 5, "Lab": 6, "ICCBased": 7, "Indexed": 8, "I": 8,
    "Separation": 9, "DeviceN": 10, "Pattern": 11,
}


class Ref:
    def __init__(self, num, gen):
        self.num, self.gen = num, gen


class Name(str):
    pass


TOKEN = re.compile(rb"\s*(<<|>>|\[|\]|/[^\s/\[\]<>()%{}]*|\((?:\\.|[^\\)])*\)|<[0-9A-Fa-f\s]*>|[^\s/\[\]<>()%{}]+)")


def tokens(text):
    pos = 0
    out = []
    while pos < len(text):
        m = TOKEN.match(text, pos)
        if not m:
            break
        out.append(m.group(1).decode("latin-1"))
        pos = m.end()
    return out


def parse(toks, i):
    t = toks[i]
    if t == "<<":
        d = {}
        i += 1
        while i < len(toks) and toks[i] != ">>":
            key = toks[i][1:]
            value, i = parse(toks, i + 1)
            d.setdefault(key, value)
        return d, i + 1
    if t == "[":
        a = []
        i += 1
        while i < len(toks) and toks[i] != "]":
            value, i = parse(toks, i)
            a.append(value)
        return a, i + 1
    if t.startswith("/"):
        return Name(t[1:]), i + 1
    if re.fullmatch(r"\d+", t) and i + 2 < len(toks) and re.fullmatch(r"\d+", toks[i + 1]) and toks[i + 2] == "R":
        return Ref(int(t), int(toks[i + 1])), i + 3
    if t in ("true", "false"):
        return t == "true", i + 1
    try:
        return float(t), i + 1
    except ValueError:
        return t, i + 1


def objects(path):
    text = subprocess.run(["mutool", "show", path, "grep"], capture_output=True, check=False).stdout
    found = {}
    for line in text.split(b"\n"):
        m = re.match(rb"(\d+) (\d+) obj (.*)$", line)
        if not m:
            continue
        toks = tokens(m.group(3))
        if toks:
            found[int(m.group(1))] = parse(toks, 0)[0]
    return found


def resolve(objs, value, depth=0):
    while isinstance(value, Ref) and depth < 32:
        value = objs.get(value.num)
        depth += 1
    return value


def family(objs, value):
    value = resolve(objs, value)
    if isinstance(value, list) and value:
        value = resolve(objs, value[0])
    if isinstance(value, Name):
        return FAMILIES.get(str(value), 0)
    return 0


def numbers(objs, value):
    value = resolve(objs, value)
    if not isinstance(value, list):
        return None
    return [resolve(objs, v) for v in value]


def functions(objs, num, value):
    out = []
    counter = [0]

    def one(v):
        if isinstance(v, Ref):
            out.append((v.num, v.gen))
        elif isinstance(v, dict):
            counter[0] += 1
            out.append((num, counter[0]))

    if isinstance(value, Ref) and isinstance(resolve(objs, value), list):
        value = resolve(objs, value)
    if isinstance(value, list):
        for v in value:
            one(v)
    elif value is not None:
        one(value)
    return out


def named_by_resources(objs):
    named = set()
    for body in objs.values():
        if not isinstance(body, dict):
            continue
        resources = resolve(objs, body.get("Resources"))
        if not isinstance(resources, dict):
            continue
        shadings = resolve(objs, resources.get("Shading"))
        if isinstance(shadings, dict):
            for v in shadings.values():
                if isinstance(v, Ref):
                    named.add(v.num)
    return named


def floats(values):
    if values is None:
        return "{}"
    return "{" + ", ".join(repr(float(v)) + "f" for v in values) + "}"


def main():
    corpus = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../corpus")
    print("// Made by make_shading_corpus.py from `mutool show FILE grep`; do not edit.")
    for rel in FILES:
        objs = objects(os.path.join(corpus, rel))
        named = named_by_resources(objs)
        for num in sorted(objs):
            body = objs[num]
            if not isinstance(body, dict) or not isinstance(body.get("ShadingType"), float):
                continue
            extend = numbers(objs, body.get("Extend"))
            print('{"%s", %d, %d, %d, %d, %s, %s, %s, {%s}},' % (
                rel, num, 1 if num in named else 0, int(body["ShadingType"]),
                family(objs, body.get("ColorSpace")),
                floats(numbers(objs, body.get("Coords"))), floats(numbers(objs, body.get("Domain"))),
                "{}" if extend is None else "{" + ", ".join("1" if e is True else "0" for e in extend) + "}",
                ", ".join("{%d, %d}" % f for f in functions(objs, num, body.get("Function")))))


main()
