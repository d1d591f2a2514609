#!/usr/bin/env python3
"""Makes a map by script: an island with beaches, hills, a village of three
buildings and a flag, on the demo data tree's tilesets and buildings.

The script writes the map as JSON (docs/map-json.md) with slots and heights
only, and leaves the tiles and slopes to gridsmith-build, which chooses them
with the editor's own rules. It then draws the map with gridsmith-render and
checks it with gridsmith-render --check.

    examples/island.py [--build PROGRAM] [--render PROGRAM] [--data DIR]
                       [--out DIR] [--seed N]

The programs are looked up on PATH unless given; --data is the data tree
(by default the one beside the programs).
"""

import argparse
import json
import math
import os
import random
import shutil
import subprocess
import sys

COLUMNS, ROWS = 71, 70  # the size the editor's map chooser lists
GROUND, WATER = 0, 1  # slots: ARIDIM (heights and blends), WTRARID (water)
FLAG_SET = 1001  # the demo tree's flag: start, play once, then repeat
ACTION_START, ACTION_PLAY, ACTION_THEN = 0, 1, 2


def ground(x, y):
    """A cell's place in ground units: a row is two units, even columns lie
    half a row lower, so circles come out round on screen."""
    return x, 2 * y + (1 if x % 2 == 0 else 0)


def island(seed):
    rnd = random.Random(seed)
    cx, cy = ground(COLUMNS // 2, ROWS // 2)
    bumps = [(rnd.uniform(0, 2 * math.pi), rnd.uniform(0.06, 0.12)) for _ in range(3)]
    hills = [(cx - 9 + rnd.uniform(-2, 2), cy - 18 + rnd.uniform(-4, 4), 4),
             (cx + 10 + rnd.uniform(-2, 2), cy + 8 + rnd.uniform(-4, 4), 3)]

    def shore(x, y):
        """How far inside the coast a cell lies, in columns (negative: sea)."""
        gx, gy = ground(x, y)
        dx, dy = gx - cx, (gy - cy) / 2
        angle = math.atan2(dy, dx)
        radius = 24 * (1 + sum(a * math.sin((i + 2) * angle + p)
                               for i, (p, a) in enumerate(bumps)))
        return radius - math.hypot(dx, dy)

    slots, heights = [], []
    for x in range(COLUMNS):
        slot_column, height_column = [], []
        for y in range(ROWS):
            inside = shore(x, y)
            land = inside > 0
            level = 0
            if inside > 4:  # a beach of a few cells stays flat
                gx, gy = ground(x, y)
                for hx, hy, top in hills:
                    d = math.hypot(gx - hx, (gy - hy) / 2)
                    # One level every two columns: gentler than the rules
                    # need, so the slopes come out as given.
                    level = max(level, min(top, int(top - d / 2)))
                level = max(0, min(level, int((inside - 4) / 2)))
            slot_column.append(GROUND if land else WATER)
            height_column.append(level)
        slots.append(slot_column)
        heights.append(height_column)
    return slots, heights


def flat_spot(slots, heights, x, y, w, h):
    return all(0 <= x + i < COLUMNS and 0 <= y + j < ROWS and
               slots[x + i][y + j] == GROUND and heights[x + i][y + j] == 0
               for i in range(-1, w + 1) for j in range(-1, h + 1))


def village(slots, heights):
    """Three buildings and a flag on the flat land nearest the middle."""
    places = sorted(((x - COLUMNS // 2) ** 2 + 4 * (y - ROWS // 2) ** 2, x, y)
                    for x in range(2, COLUMNS - 4) for y in range(2, ROWS - 4)
                    if flat_spot(slots, heights, x, y, 6, 3))
    if not places:
        sys.exit("island.py: no flat land for the village")
    _, x, y = places[0]
    # Newest first, as the map file lists them after loading.
    buildings = [
        {"name": "DEPOT__0", "mapX": x + 4, "mapY": y, "cellClass": 5, "destroyedClass": 2,
         "destroyable": 3},
        {"name": "BARRACK0", "mapX": x + 1, "mapY": y + 2, "cellClass": 5, "destroyedClass": 2,
         "destroyable": 3},
        {"name": "HOUSE__0", "mapX": x, "mapY": y, "cellClass": 5, "destroyedClass": 2,
         "destroyable": 3},
    ]
    sprites = [{"mapX": x + 2, "mapY": y, "actionSet": FLAG_SET, "startAction": ACTION_START,
                "playAction": ACTION_PLAY, "thenAction": ACTION_THEN}]
    return buildings, sprites


def program(name, given):
    path = given or shutil.which(name)
    if not path:
        sys.exit(f"island.py: {name} not found; give it with --{name.split('-')[1]}")
    return path


def run(command):
    print("$", " ".join(command))
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.stdout:
        print(result.stdout, end="")
    if result.returncode != 0:
        sys.exit(f"island.py: {command[0]} ended with status {result.returncode}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", help="gridsmith-build (default: on PATH)")
    parser.add_argument("--render", help="gridsmith-render (default: on PATH)")
    parser.add_argument("--data", help="the data tree (default: the one beside the programs)")
    parser.add_argument("--out", default=".", help="where island.mpp and island.png go")
    parser.add_argument("--seed", type=int, default=7, help="another seed, another island")
    args = parser.parse_args()
    build = program("gridsmith-build", args.build)
    render = program("gridsmith-render", args.render)
    data = ["--data", args.data] if args.data else []
    os.makedirs(args.out, exist_ok=True)

    slots, heights = island(args.seed)
    buildings, sprites = village(slots, heights)
    mapjson = {
        "file": "island.mpp",
        "columns": COLUMNS,
        "rows": ROWS,
        "comment": f"Island {args.seed}",
        "tilesets": ["ARIDIM", "WTRARID"],
        "slots": slots,
        "heights": heights,
        "buildings": buildings,
        "sprites": sprites,
    }
    source = os.path.join(args.out, "island.json")
    with open(source, "w", encoding="ascii") as f:
        f.write(json.dumps(mapjson, separators=(",", ":")) + "\n")

    island_map = os.path.join(args.out, "island.mpp")
    run([build, *data, "-d", args.out, source])
    run([render, *data, "-d", args.out, island_map])
    run([render, *data, "--check", island_map])
    print(f"island.py: {island_map} and {os.path.join(args.out, 'island.png')} are ready")


if __name__ == "__main__":
    main()
