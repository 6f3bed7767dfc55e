"""Writes a workbook from JSON: write_workbook.py OUT JSON.

JSON: [[sheet name, [[row 1 cells], [row 2 cells], ...]], ...]; a cell is a string,
a number or null (left empty). Sheets are written in the order given; the first is active.
"""
import json
import sys

import openpyxl


def main(path, description):
    wb = openpyxl.Workbook()
    wb.remove(wb.active)
    for title, rows in json.loads(description):
        ws = wb.create_sheet(title)
        for r, row in enumerate(rows, start=1):
            for c, value in enumerate(row, start=1):
                if value is not None:
                    ws.cell(row=r, column=c, value=value)
    wb.active = 0
    wb.save(path)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
