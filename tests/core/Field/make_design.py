#!/usr/bin/env python3
"""Writes a levelling design file (".gps", big-endian) from a JSON description.

    make_design.py OUT.gps '{"lat": mas, "lon": mas, "rotation": 0, "flags": 0,
        "base": 0, "grid": {"minx": 0, "miny": 0, "maxx": 8, "maxy": 8,
        "step": 4, "cells": 9, "heights": [...]}, "display": [...],
        "sections": [[[x, y, z], ...], ...], "hinges": [...],
        "counts": {"sections": [n, ...]}, "survey": [[x, y, z], ...],
        "nogrid": false, "truncate": N}'

The layout: the 212-byte header, the design grid block, the display grid
block, the section-line records, the hinge-line records, the survey points.
A line record's next offset is at +8; the last record's is 0.
"""
import json
import struct
import sys

HEADER = 212


def main():
    out, design = sys.argv[1], json.loads(sys.argv[2])
    body = bytearray()

    def place(block):
        offset = HEADER + len(body)
        body.extend(block)
        return offset

    grid_offset = 0
    display_offset = 0
    grid = design.get("grid")
    if grid:
        step = grid["step"] or 1
        columns = (grid["maxx"] - grid["minx"]) // step + 1
        rows = (grid["maxy"] - grid["miny"]) // step + 1
        cells = grid.get("cells", columns * rows)
        heights = grid.get("heights", [0] * cells)
        block = bytearray(48)
        struct.pack_into(">hhhhH", block, 24, grid["minx"], grid["miny"], grid["maxx"], grid["maxy"], grid["step"])
        struct.pack_into(">I", block, 38, cells)
        block += struct.pack(">%dh" % len(heights), *heights)
        grid_offset = place(block)
        if "display" in design:
            block = bytearray(48) + struct.pack(">%dh" % len(design["display"]), *design["display"])
            display_offset = place(block)

    def lines(kind):
        records = design.get(kind, [])
        counts = design.get("counts", {}).get(kind, [])
        first = 0
        previous = None
        for i, points in enumerate(records):
            n = counts[i] if i < len(counts) else len(points)
            record = bytearray(24)
            struct.pack_into(">I", record, 12, n)
            for p in points:
                record += struct.pack(">hhh", *p)
            offset = place(record)
            if previous is None:
                first = offset
            else:
                struct.pack_into(">I", body, previous - HEADER + 8, offset)
            previous = offset
        return first

    first_section = lines("sections")
    first_hinge = lines("hinges")
    first_survey = 0
    previous = None
    for p in design.get("survey", []):
        record = bytearray(52)
        struct.pack_into(">hhh", record, 40, *p)
        offset = place(record)
        if previous is None:
            first_survey = offset
        else:
            struct.pack_into(">I", body, previous - HEADER + 4, offset)
        previous = offset

    header = bytearray(HEADER)
    struct.pack_into(">IIII", header, 116, first_section, first_hinge,
                     0 if design.get("nogrid") else grid_offset, display_offset)
    struct.pack_into(">I", header, 170, design.get("rotation", 0))
    struct.pack_into(">h", header, 178, design.get("base", 0))
    struct.pack_into(">H", header, 184, design.get("flags", 0))
    struct.pack_into(">I", header, 186, first_survey)
    struct.pack_into(">ii", header, 194, design.get("lat", 0), design.get("lon", 0))
    data = bytes(header + body)
    if "truncate" in design:
        data = data[:design["truncate"]]
    with open(out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
