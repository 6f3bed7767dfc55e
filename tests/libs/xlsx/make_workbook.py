"""Writes the workbooks the layer must read: make_workbook.py KIND OUT.

KIND "values": sheets "Values" and "Second" with inline text (openpyxl's own
form), numbers, booleans, a date and empty rows, then edited in the package to
add shared strings (one of them rich text) and a formula with a cached result.
KIND "template": an export template with styles, widths, a defined name and a
data validation on the sheets "Connections" and "DataObjects".
"""
import datetime
import sys
import zipfile

import openpyxl
from openpyxl.styles import Alignment, Border, Font, PatternFill, Side
from openpyxl.workbook.defined_name import DefinedName
from openpyxl.worksheet.datavalidation import DataValidation


def values(path):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Values"
    ws["A1"] = "#Alias"
    ws["B1"] = "it's %1"
    ws["C1"] = "Grüße 日本"
    ws["A2"] = 12
    ws["B2"] = 3.25
    ws["C2"] = -7
    ws["D2"] = True
    ws["E2"] = False
    ws["F2"] = datetime.date(2024, 2, 29)
    ws["A5"] = "after empty rows"
    ws["B5"] = "#Alias"
    ws["A6"] = "rich"
    ws["B6"] = "inline"
    ws["C6"] = "formula"
    second = wb.create_sheet("Second")
    second["B3"] = "second sheet"
    wb.save(path)

    # openpyxl writes its text as inline strings: add a shared-string part
    # with a rich-text item and a plain one, point two cells at them and give
    # one cell a formula with a cached text result.
    with zipfile.ZipFile(path) as z:
        parts = {name: z.read(name) for name in z.namelist()}
    parts["xl/sharedStrings.xml"] = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="2" uniqueCount="2">'
        '<si><r><rPr><b/></rPr><t xml:space="preserve">Bold </t></r><r><t>and plain</t></r>'
        '<rPh sb="0" eb="1"><t>PHON</t></rPh></si>'
        '<si><t>shared _x0041_ text</t></si></sst>').encode()
    rels = parts["xl/_rels/workbook.xml.rels"].decode()
    rels = rels.replace("</Relationships>",
                        '<Relationship Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
                        'sharedStrings" Target="sharedStrings.xml" Id="rId99"/></Relationships>')
    parts["xl/_rels/workbook.xml.rels"] = rels.encode()
    types = parts["[Content_Types].xml"].decode()
    types = types.replace("</Types>",
                          '<Override PartName="/xl/sharedStrings.xml" ContentType="application/'
                          'vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>')
    parts["[Content_Types].xml"] = types.encode()
    sheet = parts["xl/worksheets/sheet1.xml"].decode()
    for old, new in (
            ('<c r="A6" t="inlineStr"><is><t>rich</t></is></c>', '<c r="A6" t="s"><v>0</v></c>'),
            ('<c r="B6" t="inlineStr"><is><t>inline</t></is></c>', '<c r="B6" t="s"><v>1</v></c>'),
            ('<c r="C6" t="inlineStr"><is><t>formula</t></is></c>',
             '<c r="C6" t="str"><f>A6&amp;"x"</f><v>cached &amp; text</v></c>')):
        assert old in sheet, old
        sheet = sheet.replace(old, new)
    parts["xl/worksheets/sheet1.xml"] = sheet.encode()
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in parts.items():
            z.writestr(name, data)


def template(path):
    wb = openpyxl.Workbook()
    header_font = Font(bold=True, size=12)
    fill = PatternFill("solid", fgColor="DDEBF7")
    thin = Side(style="thin")
    border = Border(left=thin, right=thin, top=thin, bottom=thin)
    layouts = {
        "Connections": ["con_id", "con_name", "ip_address", "port_number", "interface_type"],
        "DataObjects": ["do_id", "con_id", "attr_reference", "object_type", "function",
                        "result_block", "status_block", "trig_block"],
    }
    first = True
    for title, headers in layouts.items():
        ws = wb.active if first else wb.create_sheet()
        first = False
        ws.title = title
        for column, text in enumerate(headers, start=1):
            cell = ws.cell(row=1, column=column, value=text)
            cell.font = header_font
            cell.fill = fill
            cell.border = border
            ws.column_dimensions[cell.column_letter].width = 19.4
        ws.row_dimensions[1].height = 24
        for column in range(1, 5):
            ws.cell(row=2, column=column).alignment = Alignment(horizontal="right")
        dv = DataValidation(type="whole", operator="between", formula1="0", formula2="65535")
        ws.add_data_validation(dv)
        dv.add("D2:D1000")
    wb.defined_names.append(DefinedName("PortRange", attr_text="Connections!$D$2:$D$1000"))
    wb.save(path)


if __name__ == "__main__":
    {"values": values, "template": template}[sys.argv[1]](sys.argv[2])
