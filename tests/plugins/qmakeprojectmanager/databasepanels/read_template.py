"""Prints what openpyxl reads from a template as JSON: read_template.py IN.

{"sheets": [...], "active": title, "cells": {sheet: {"A1": value}},
 "header": {sheet: {"bold", "size", "fill", "height"}}, "widths": {sheet: {"A": width}},
 "names": {name: text}, "validations": {sheet: [[sqref, type, formula1]]}}
"""
import json
import sys

import openpyxl


def main(path):
    wb = openpyxl.load_workbook(path)
    out = {"sheets": wb.sheetnames, "active": wb.active.title, "cells": {}, "header": {}, "widths": {},
           "names": {}, "validations": {}}
    for ws in wb.worksheets:
        out["cells"][ws.title] = {cell.coordinate: cell.value for row in ws.iter_rows() for cell in row
                                  if cell.value is not None}
        a1 = ws["A1"]
        out["header"][ws.title] = {"bold": bool(a1.font.b), "size": a1.font.sz,
                                   "fill": a1.fill.fill_type, "height": ws.row_dimensions[1].height}
        out["widths"][ws.title] = {k: v.width for k, v in ws.column_dimensions.items()}
        out["validations"][ws.title] = [[str(dv.sqref), dv.type, dv.formula1]
                                        for dv in ws.data_validations.dataValidation]
    for dn in wb.defined_names.definedName:
        out["names"][dn.name] = dn.attr_text
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main(sys.argv[1])
