#!/usr/bin/env python3
"""Writes N orders for kliche-quote --batch, one JSON object a line, to standard output.

The orders are those a shop's list or a web shop sends: engraved brass and magnesium,
etched plates of every thickness with works and services, Congreve with counter-matrices,
sizes typed with a comma or a point; about one in ten is refused (an option the window
would not take) or rejected (a size beyond the workbook's largest), as real lists have
mistakes. The same N and seed give the same file.

    bench/make_batch_orders.py N [SEED] > orders.jsonl
"""

import json
import random
import sys


def order(rng):
    size = lambda: f"{rng.randint(2, 25)}{rng.choice([',', '.'])}{rng.randint(0, 9)}"
    kind = rng.random()
    if kind < 0.05:  # refused: brass is always engraved
        return {"material": "brass", "method": "etching", "type": "stamping", "size": "5x4"}
    if kind < 0.10:  # rejected: larger than any plate the workbook allows
        return {"material": "brass", "method": "engraving", "type": "blind", "size": "99x99"}
    if kind < 0.40:
        o = {"material": rng.choice(["brass", "magnesium"]), "method": "engraving",
             "type": rng.choice(["stamping", "blind", "congreve"]), "size": f"{size()}x{size()}"}
        if o["type"] == "congreve":
            o["counter-matrices"] = rng.randint(0, 99)
        if rng.random() < 0.3:
            o["deep"] = True
        return o
    o = {"material": "magnesium", "method": "etching",
         "type": rng.choice(["stamping", "blind", "congreve"]),
         "thickness": rng.choice([7, 6.35, 5, 4, 3, 2, 1.75, 1]),
         "source": rng.choice(["file", "film"]), "size": f"{size()}x{size()}"}
    if o["type"] == "congreve":
        o["counter-matrices"] = rng.randint(0, 99)
    if rng.random() < 0.5:
        o["bevel"] = True
        o["milling"] = rng.random() < 0.5
    if rng.random() < 0.4:
        o["holes"] = rng.randint(0, 99)
    if rng.random() < 0.3:
        o["deep"] = True
    o["urgent"] = rng.choice([None, "weekdays", "days-off"])
    return o


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    rng = random.Random(int(sys.argv[2]) if len(sys.argv) == 3 else 2026)
    out = sys.stdout
    for _ in range(int(sys.argv[1])):
        out.write(json.dumps(order(rng), ensure_ascii=False) + "\n")


if __name__ == "__main__":
    main()
