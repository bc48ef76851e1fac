#!/usr/bin/python3
"""Reads a workbook with openpyxl, an xlsx reader independent of the writer
under test, and prints what it found as JSON: the sheet names in order, the
cells of the first sheet with their types, and those of the other sheets.

With --outline (for workbooks too big to print whole) it streams every sheet
and prints, per sheet, its row count, its first two rows and its last one."""
import datetime
import json
import re
import sys

import openpyxl

# A workbook writes a character by its code as _xHHHH_ (a literal underscore
# before such a sequence as _x005F_); openpyxl hands inline texts on as
# stored, so "shown" is the text a spreadsheet shows.
ESCAPED = re.compile("_x([0-9A-Fa-f]{4})_")


def cell(value, number_format):
    if value is None:
        return {"t": "empty"}
    if isinstance(value, bool):
        return {"t": "bool", "v": value}
    if isinstance(value, int):
        return {"t": "int", "v": value}
    if isinstance(value, float):
        return {"t": "float", "v": value}
    if isinstance(value, (datetime.datetime, datetime.date, datetime.time)):
        return {"t": "datetime", "v": value.isoformat(), "format": number_format}
    text = str(value)
    return {"t": "str", "v": text, "shown": ESCAPED.sub(lambda m: chr(int(m.group(1), 16)), text)}


def rows_of(sheet):
    return [[cell(c.value, c.number_format) for c in row] for row in sheet.iter_rows()]


def outline(path):
    with open(path, "rb") as f:
        book = openpyxl.load_workbook(f, read_only=True)
        sheets = []
        for sheet in book.worksheets:
            count, head, last = 0, [], None
            for row in sheet.iter_rows():
                values = [cell(c.value, c.number_format) for c in row]
                if count < 2:
                    head.append(values)
                last = values
                count += 1
            sheets.append({"rows": count, "head": head, "last": last})
        print(json.dumps({"sheets": book.sheetnames, "outline": sheets}))


def main():
    if sys.argv[1] == "--outline":
        outline(sys.argv[2])
        return
    # Opened as a file object: openpyxl refuses a name without ".xlsx".
    with open(sys.argv[1], "rb") as f:
        book = openpyxl.load_workbook(f)
        first = book.worksheets[0]
        print(json.dumps({"sheets": book.sheetnames, "rows": rows_of(first),
                          "widths": {k: v.width for k, v in first.column_dimensions.items()},
                          "others": [rows_of(s) for s in book.worksheets[1:]]}))


main()
