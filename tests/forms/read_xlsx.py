#!/usr/bin/python3
"""Reads a workbook with openpyxl, an xlsx reader independent of the writer
under test, and prints what it found as JSON: the sheet names in order and
the cells of the first sheet with their types."""
import datetime
import json
import sys

import openpyxl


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
    return {"t": "str", "v": str(value)}


def main():
    # Opened as a file object: openpyxl refuses a name without ".xlsx".
    with open(sys.argv[1], "rb") as f:
        book = openpyxl.load_workbook(f)
        first = book.worksheets[0]
        rows = [[cell(c.value, c.number_format) for c in row] for row in first.iter_rows()]
        print(json.dumps({"sheets": book.sheetnames, "rows": rows,
                          "widths": {k: v.width for k, v in first.column_dimensions.items()}}))


main()
