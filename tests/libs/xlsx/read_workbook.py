"""Prints what openpyxl reads from a workbook as JSON: read_workbook.py IN.

{"sheets": [...], "active": title, "selected": [titles with tabSelected],
 "cells": {sheet: {"A1": value}}, "types": {sheet: {"A1": data_type}},
 "styles": {sheet: {"A1": {"bold", "size", "fill", "align"}}},
 "widths": {sheet: {"A": width}}, "names": {name: text},
 "validations": {sheet: [sqref]}}
"""
import json
import sys

import openpyxl


def main(path):
    wb = openpyxl.load_workbook(path)
    out = {"sheets": wb.sheetnames, "active": wb.active.title, "selected": [],
           "cells": {}, "types": {}, "styles": {}, "widths": {}, "names": {},
           "validations": {}}
    for ws in wb.worksheets:
        if ws.sheet_view.tabSelected:
            out["selected"].append(ws.title)
        cells, types, styles = {}, {}, {}
        for row in ws.iter_rows():
            for cell in row:
                if cell.value is None:
                    continue
                value = cell.value
                if not isinstance(value, (str, int, float, bool)):
                    value = str(value)
                cells[cell.coordinate] = value
                types[cell.coordinate] = cell.data_type
        for row in ws.iter_rows(min_row=1, max_row=3):
            for cell in row:
                styles[cell.coordinate] = {
                    "bold": bool(cell.font.b), "size": cell.font.sz,
                    "fill": cell.fill.fgColor.rgb if cell.fill.fill_type else None,
                    "align": cell.alignment.horizontal}
        out["cells"][ws.title] = cells
        out["types"][ws.title] = types
        out["styles"][ws.title] = styles
        out["widths"][ws.title] = {k: v.width for k, v in ws.column_dimensions.items()}
        out["validations"][ws.title] = [str(dv.sqref) for dv in ws.data_validations.dataValidation]
    for dn in wb.defined_names.definedName:
        out["names"][dn.name] = dn.attr_text
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main(sys.argv[1])
