#!/usr/bin/env python3
"""Writes reproducible construction texts, one per line, over the materials of
tests/fixtures/calc/materials.json: 2 to 4 sections of 6 to 10 layers (other ranges on
request, e.g. --sections 1-2 --layers 3-8 for smaller walls), both text
versions, section names with escapes, air layers with their options, layer options
(integrated heating, ...), zero thicknesses and, with --bad, a few texts that do not
parse. Used by the calculation guard test and the batch benchmarks.

    tools/constructions/generate.py COUNT [--seed N] [--bad] [--sections A-B] [--layers A-B] > FILE
"""
import argparse
import random

SOLIDS = ["CON", "INS", "PLA", "GYP", "OSB", "WOO", "SCR", "GYP8", "WFB"]
AIR_OPTIONS = ["", "(ASLE750)", "(ASLE1000)", "(ASLE1250)", "(ASVE)"]
LAYER_OPTIONS = ["(OIH)", "(ONR)", "(OSP)", "(OSN)", "(OIH|ONR)"]
NAMES = ["Studs", "Field", "Rafters 60/200", "Joist; left", "Éclisse [a]", "Pfosten: 6 cm"]
BAD = ["001[1;0:0.2@NOPE;]", "001[1;0:abc@CON;]", "003[1;0:0.2@CON;]", "001[1;0:0.2@CON",
       "001[1;0:0.2@NOLAMBDA;]", "garbage"]


def escape(name):
    out = []
    for ch in name:
        if ch in ";:[]&\",'" or ord(ch) < 32:
            out.append("&x%02x" % ord(ch))
        else:
            out.append(ch)
    return "".join(out)


def thickness(rng):
    choice = rng.random()
    if choice < 0.04:
        return "0"
    if choice < 0.5:
        return "%g" % round(rng.uniform(0.005, 0.3), 4)
    return repr(round(rng.uniform(0.001, 0.25), rng.choice([2, 3, 5, 7])))


def layer(rng):
    r = rng.random()
    if r < 0.1:
        return "%s@AIR%s;" % (thickness(rng), rng.choice(AIR_OPTIONS))
    options = rng.choice(LAYER_OPTIONS) if r < 0.18 else ""
    return "%s@%s%s;" % (thickness(rng), rng.choice(SOLIDS), options)


def construction(rng, sectionRange=(2, 4), layerRange=(6, 10)):
    sections = rng.randint(*sectionRange)
    named = rng.random() < 0.5
    text = "002" if named else "001"
    for k in range(sections):
        proportion = round(rng.uniform(0.05, 1.0), rng.choice([1, 2, 3]))
        offset = round(rng.choice([0, 0, 0, rng.uniform(0, 0.05)]), 3)
        if named:
            header = []
            if proportion != 1.0:
                header.append("RP=%g" % proportion)
            if offset:
                header.append("off=%g" % offset)
            if rng.random() < 0.6:
                header.append("name=" + escape(rng.choice(NAMES)))
            head = ";".join(header)
        else:
            head = "%g;%g" % (proportion, offset)
        text += "[" + head + ":" + "".join(layer(rng) for _ in range(rng.randint(*layerRange))) + "]"
    return text


def span(text):
    low, _, high = text.partition("-")
    low, high = int(low), int(high or low)
    if not 1 <= low <= high:
        raise argparse.ArgumentTypeError("expected A-B with 1 <= A <= B")
    return low, high


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("count", type=int)
    parser.add_argument("--seed", type=int, default=26)
    parser.add_argument("--bad", action="store_true")
    parser.add_argument("--sections", type=span, default=(2, 4), help="number of sections, A-B")
    parser.add_argument("--layers", type=span, default=(6, 10), help="layers per section, A-B")
    a = parser.parse_args()
    rng = random.Random(a.seed)
    for i in range(a.count):
        if a.bad and i % 50 == 49:
            print(BAD[(i // 50) % len(BAD)])
        else:
            print(construction(rng, a.sections, a.layers))


if __name__ == "__main__":
    main()
