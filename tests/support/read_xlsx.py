"""Reads a workbook back with openpyxl, a reader independent of the writer,
and prints what the tests check as one JSON object: the sheet names, the
first sheet's frozen cell, autofilter range, column widths, and every row's
cells (value, openpyxl's data_type, is_date, number format, bold)."""
import json
import sys

import openpyxl


def cell(c):
    value = c.value
    if c.is_date and value is not None:
        value = value.isoformat()
    elif value is not None and not isinstance(value, str):
        value = repr(value)
    return {
        "value": value,
        "type": c.data_type,
        "is_date": bool(c.is_date),
        "format": c.number_format,
        "bold": bool(c.font and c.font.b),
    }


def main(path):
    # Opened as a file object: openpyxl refuses names not ending in .xlsx.
    with open(path, "rb") as stream:
        book = openpyxl.load_workbook(stream)
    sheet = book.worksheets[0]
    widths = {}
    for letter, dim in sheet.column_dimensions.items():
        widths[letter] = dim.width
    print(json.dumps({
        "sheets": book.sheetnames,
        "freeze": sheet.freeze_panes,
        "autofilter": sheet.auto_filter.ref,
        "widths": widths,
        "rows": [[cell(c) for c in row] for row in sheet.iter_rows()],
    }))


if __name__ == "__main__":
    main(sys.argv[1])
