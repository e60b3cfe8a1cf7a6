#!/usr/bin/env python3
"""Writes the levelling designs the forms walk puts on its card, when the
walk is built, with the design tests' own writer (make_design.py):

    make_walk_designs.py MAKE_DESIGN_PY OUT_DIR

Three designs a farm keeps, each a 40 m square grid of 4 m cells a few
hundred metres apart, its heights rising across the grid.
"""
import json
import os
import subprocess
import sys

DESIGNS = ["North paddock 2025.gps", "River flat laser.gps", "Top block plane.gps"]


def main():
    writer, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    for i, name in enumerate(DESIGNS):
        heights = [100 + 10 * i + cell % 11 for cell in range(121)]
        design = {"lat": -123120000 + 5000 * i, "lon": 525960000,
                  "grid": {"minx": 0, "miny": 0, "maxx": 40, "maxy": 40, "step": 4, "heights": heights}}
        subprocess.run([sys.executable, writer, os.path.join(out, name), json.dumps(design)], check=True)
    with open(os.path.join(out, "written"), "w") as stamp:
        stamp.write("\n".join(DESIGNS) + "\n")


if __name__ == "__main__":
    main()
