#!/usr/bin/python3
"""Writes the workbook templates that the exports fill and the imports expect.

Run from this folder with Debian's python3-openpyxl: /usr/bin/python3 maketemplates.py
"""
import openpyxl
from openpyxl.styles import Alignment, Border, Font, PatternFill, Side
from openpyxl.workbook.defined_name import DefinedName
from openpyxl.worksheet.datavalidation import DataValidation

LIGHT_ACCENT = PatternFill("solid", fgColor="DDEBF7")
LIGHT = PatternFill("solid", fgColor="E7E6E6")
THIN = Side(style="thin")
MEDIUM = Side(style="medium")

def read_catalogue():
    """The DNP3 and IEC lists, as the program's catalogue spells them."""
    import re
    source = open("../../src/plugins/qmakeprojectmanager/database/objecttypecatalogue.cpp", encoding="utf-8").read()
    lists = {}
    for name in ("modbusRegisterTypeList", "dnp3ObjectTypeList"):
        body = source[source.index(name + "()"):]
        body = body[:body.index("}\n")]
        lists[name] = re.findall(r'QStringLiteral\("([^"]*)"\)', body)
    body = source[source.index("iec10xTypeList()"):]
    lists["iec10xTypeList"] = ["%s%s(%d)" % (m, " " if int(n) < 10 else "", int(n))
                               for m, n in re.findall(r'\{"([A-Z_0-9]+)", (\d+)\}', body)]
    return lists


def header_row(ws, headers, font, fill, side, height):
    border = Border(left=side, right=side, top=side, bottom=side)
    for column, text in enumerate(headers, start=1):
        cell = ws.cell(row=1, column=column, value=text)
        cell.font = font
        cell.fill = fill
        cell.border = border
    ws.row_dimensions[1].height = height


def column_letter(n):
    return openpyxl.utils.get_column_letter(n)


def import_template(lists):
    wb = openpyxl.Workbook()
    data = wb.active
    data.title = "Sheet0"
    headers = ["#Alias", "Line Label Name", "Point Count", "Variable Type", "Protocol Type", "Start Address",
               "Object Type", "Object Class", "Send Periodically", "Send Method", "Change Value",
               "Quality Register B", "Description", "ShortPulse B", "LongPulse B", "SendTrig B", "Object Set"]
    header_row(data, headers, Font(bold=True, size=12), LIGHT_ACCENT, MEDIUM, 27.75)
    for column in range(1, 16):
        data.column_dimensions[column_letter(column)].width = 19.6
    data.column_dimensions["P"].width = 20.6
    data.column_dimensions["Q"].width = 17.7
    for row in range(2, 501):
        cell = data.cell(row=row, column=7)
        cell.font = Font(size=10)
        cell.alignment = Alignment(vertical="center")

    lists_sheet = wb.create_sheet("Sheet1")
    columns = [
        ("MODBUS_RANGE", lists["modbusRegisterTypeList"]),
        ("DNP_RANGE", lists["dnp3ObjectTypeList"]),
        ("IEC10X_RANGE", lists["iec10xTypeList"]),
        ("PROTOCOLTYPE_RANGE", ["MODBUS", "DNP3", "IEC101", "IEC104"]),
        ("ONCHANGE_RANGE", ["OnChange None", "OnChange Level", "OnChange Percentage", "OnChange Integral"]),
        ("OBJECT_CLASS_RANGE", list(range(8))),
        ("SEND_PERIODIC_RANGE", ["DISABLED", "ENABLED"]),
        ("VARTYPE_RANGE", ["BINARY", "WORD", "ANALOG", "LONG"]),
    ]
    for column, (name, values) in enumerate(columns, start=1):
        letter = column_letter(column)
        lists_sheet.cell(row=1, column=column, value=name)
        for row, value in enumerate(values, start=2):
            lists_sheet.cell(row=row, column=column, value=value)
        reference = "Sheet1!$%s$2:$%s$%d" % (letter, letter, len(values) + 1)
        wb.defined_names.append(DefinedName(name, attr_text=reference))

    validations = [
        ("D", "VARTYPE_RANGE"),
        ("E", "PROTOCOLTYPE_RANGE"),
        ("G", 'IF(E2="MODBUS",MODBUS_RANGE,IF(E2="DNP3",DNP_RANGE,IF(E2="IEC101",IEC10X_RANGE,IEC10X_RANGE)))'),
        ("H", "OBJECT_CLASS_RANGE"),
        ("I", "SEND_PERIODIC_RANGE"),
        ("J", "ONCHANGE_RANGE"),
    ]
    for column, formula in validations:
        validation = DataValidation(type="list", formula1=formula, allow_blank=True)
        validation.add("%s2:%s500" % (column, column))
        data.add_data_validation(validation)
    wb.active = 0
    wb.save("import_template.xlsx")


def property_template():
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Sheet1"
    header_row(ws, ["#BlockNo", "Register Address", "Line Label Name", "Variable Type"],
               Font(name="Calibri", size=14), LIGHT, THIN, 18)
    for column in "ABCD":
        ws.column_dimensions[column].width = 20.4
        for row in range(2, 6):
            ws["%s%d" % (column, row)].alignment = Alignment(horizontal="right")
    wb.save("propertytable_template.xlsx")


def protocol_template(name, sheets, height):
    wb = openpyxl.Workbook()
    wb.remove(wb.active)
    for title, headers in sheets:
        ws = wb.create_sheet(title)
        header_row(ws, headers, Font(bold=True, size=12), LIGHT_ACCENT, THIN, height)
        for column in range(1, len(headers) + 1):
            ws.column_dimensions[column_letter(column)].width = max(14, len(headers[column - 1]) + 4)
    wb.active = 0
    wb.save(name)


if __name__ == "__main__":
    catalogue = read_catalogue()
    assert [len(catalogue[k]) for k in ("modbusRegisterTypeList", "dnp3ObjectTypeList", "iec10xTypeList")] \
        == [17, 10, 46]
    import_template(catalogue)
    property_template()
    protocol_template("import_template_iec103.xlsx", [
        ("Connections", ["con_id", "ip_address", "port_number", "interface_type", "media_type", "link_adr"]),
        ("Slaves", ["slave_id", "con_id", "asdu_addr", "geninter_period", "timesync_period", "constate_block",
                    "rxpacket_block", "txpacket_block"]),
        ("DataObjects", ["do_id", "slave_id", "asdu_addr", "point_type", "object_type", "pointvalue_block",
                         "quality_block", "pointtime_block", "information_number", "element_index"]),
    ], 24)
    protocol_template("import_template_iec61850.xlsx", [
        ("Connections", ["con_id", "con_name", "ip_address", "port_number", "interface_type"]),
        ("DataObjects", ["do_id", "con_id", "attr_reference", "object_type", "function", "result_block",
                         "status_block", "trig_block"]),
        ("Reports", ["rep_id", "con_id", "report_reference", "dataset", "trigger_type", "period"]),
        ("DataSets", ["ds_id", "con_id", "dataset_reference", "status_block", "trig_block", "rx_time", "rx_count",
                      "table_block"]),
        ("DataSetObjects", ["dso_id", "ds_id", "object_type"] + ["object_index%d" % i for i in range(7)]
         + ["result_block"]),
    ], 24)
    protocol_template("import_template_mqtt.xlsx", [
        ("TopicsPublish", ["ptoId", "Topic Name", "QoS", "Retain", "Payload Type", "OnChange Send Enable Block",
                           "Periodic Send Enable Block"]),
        ("BlocksForTopicsPublish", ["pmoID", "ptoID", "Line Label", "QBlock Line Label", "TrgBlock Line Label",
                                    "Send Periodically", "Send On Change", "Change Values"]),
        ("TopicsSubscribe", ["stoID", "Topic Name", "QoS", "ParseFormat"]),
        ("BlocksForTopicsSubscribed", ["smoID", "stoID", "Line Label"]),
    ], 24)
