#!/usr/bin/python3
"""What kliche-prices is timed against: openpyxl reading the same 42 cells of the
active sheet of a price workbook, in full mode or in read-only mode.

  /usr/bin/python3 bench/openpyxl_read.py full|readonly FILE

The four size cells are taken as text, the rest as numbers (an empty cell gives 0),
and printed one a line. openpyxl wants a file object for a name without an extension.
"""
import sys

from openpyxl import load_workbook
from openpyxl.utils.cell import coordinate_from_string, column_index_from_string

TEXTS = ["M2", "M3", "N2", "N3"]
NUMBERS = (
    ["B3", "C3", "B11", "C11", "D11", "E11", "F2", "B4", "C4"]
    + [f"{c}{r}" for c in "BCDE" for r in range(12, 17)]
    + ["F3", "J2", "J4", "J6", "J5", "J10", "J8", "J9", "A19"]
)
assert len(TEXTS) + len(NUMBERS) == 42


def as_text(value):
    return "" if value is None else str(value)


def as_number(value):
    return 0.0 if value is None else float(value)


def main():
    mode, path = sys.argv[1], sys.argv[2]
    with open(path, "rb") as f:
        if mode == "full":
            ws = load_workbook(f, data_only=True).active
            value = lambda ref: ws[ref].value
        elif mode == "readonly":
            wb = load_workbook(f, read_only=True, data_only=True)
            # One pass over the rows of the price table; nothing below row 19 is parsed.
            grid = {}
            for r, row in enumerate(wb.active.iter_rows(min_row=1, max_row=19, max_col=14, values_only=True), 1):
                for c, v in enumerate(row, 1):
                    grid[(r, c)] = v

            def value(ref):
                col, row = coordinate_from_string(ref)
                return grid.get((row, column_index_from_string(col)))
        else:
            sys.exit("mode is full or readonly")
        out = [f"{ref} {as_text(value(ref))!r}" for ref in TEXTS]
        out += [f"{ref} {as_number(value(ref))!r}" for ref in NUMBERS]
    print("\n".join(out))


main()
