#!/usr/bin/python3
# Workbooks with defined names (global and local to a sheet, the same text
# twice), print titles, 3-D references and an add-in function, written by
# Gnumeric's ssconvert and by LibreOffice headless. Beside each, a file
# <name>.formulas with what the source declared, in the formula text the
# plug-in shows (no leading "="):
#   name <tab> <hex name> <hex definition>   (tab: 1-based sheet, 0 global)
#   formula <sheet> <row> <column> <hex text>
# Run by make_import_fixtures.sh.
import os
import shutil
import subprocess
import sys
import tempfile
from xml.sax.saxutils import escape, quoteattr

out = sys.argv[1]


def hexa(s):
    return s.encode("cp1252").hex()


def write_declared(path, names, formulas):
    with open(path, "w") as f:
        for tab, name, definition in names:
            f.write("name %d %s %s\n" % (tab, hexa(name), hexa(definition)))
        for sheet, row, col, text in formulas:
            f.write("formula %d %d %d %s\n" % (sheet, row, col, hexa(text)))


def gnumeric(tmp):
    values = [(0, 0, 0, "10"), (0, 1, 0, "20"), (0, 2, 0, "30"), (0, 3, 0, "40"), (0, 0, 1, "0.25")]
    formulas = [
        (0, 0, 2, "SUM(Prices)*Rate"), (0, 1, 2, "Calc!A1+1"), (0, 2, 2, 'MID("abcdef",2,3)'),
        (0, 3, 2, "ROUND(A1/3,2)"), (0, 4, 2, "IF(ISNA(NA()),-1,0)"), (0, 5, 2, "Local*2"),
        (0, 6, 2, "-(A1+A2)%"), (0, 7, 2, "A1&\"x\"&TRUE"),
        (1, 0, 0, "Rate*100"), (1, 1, 0, "SUM(Data!A1:A4)"), (1, 2, 0, "$A$1<>Data!$B$1"),
        (1, 3, 0, "AVERAGE(Data!A1:A2,Data!A4)"),
    ]
    names = [(0, "Rate", "Data!$B$1"), (0, "Prices", "Data!$A$1:$A$4"), (1, "Local", "Data!$A$2"),
             (2, "Local", "Data!$A$3")]

    def cells(sheet):
        x = []
        for s, r, c, v in values:
            if s == sheet:
                x.append('<gnm:Cell Row="%d" Col="%d" ValueType="40">%s</gnm:Cell>' % (r, c, v))
        for s, r, c, t in formulas:
            if s == sheet:
                x.append('<gnm:Cell Row="%d" Col="%d">=%s</gnm:Cell>' % (r, c, escape(t)))
        return "\n".join(x)

    def name_xml(tab_filter):
        return "".join('<gnm:Name><gnm:name>%s</gnm:name><gnm:value>%s</gnm:value>'
                       '<gnm:position>A1</gnm:position></gnm:Name>' % (n, escape(d))
                       for tab, n, d in names if tab == tab_filter)

    doc = """<?xml version="1.0" encoding="UTF-8"?>
<gnm:Workbook xmlns:gnm="http://www.gnumeric.org/v10.dtd">
<gnm:SheetNameIndex><gnm:SheetName>Data</gnm:SheetName><gnm:SheetName>Calc</gnm:SheetName></gnm:SheetNameIndex>
<gnm:Names>%s</gnm:Names>
<gnm:Sheets>
<gnm:Sheet><gnm:Name>Data</gnm:Name><gnm:Cells>%s</gnm:Cells><gnm:Names>%s</gnm:Names></gnm:Sheet>
<gnm:Sheet><gnm:Name>Calc</gnm:Name><gnm:Cells>%s</gnm:Cells><gnm:Names>%s</gnm:Names></gnm:Sheet>
</gnm:Sheets></gnm:Workbook>
""" % (name_xml(0), cells(0), name_xml(1), cells(1), name_xml(2))
    src = os.path.join(tmp, "names.gnumeric")
    with open(src, "w", encoding="utf-8") as f:
        f.write(doc)
    subprocess.run(["ssconvert", "-T", "Gnumeric_Excel:excel_biff8", src, os.path.join(out, "names_gnumeric.xls")],
                   check=True, stderr=subprocess.DEVNULL)
    write_declared(os.path.join(out, "names_gnumeric.formulas"), names, formulas)


def libreoffice(tmp):
    # (sheet, row, column, formula in the source's syntax, the same in the plug-in's text)
    formulas = [
        (0, 0, 2, "SUM(Prices)*Rate", "SUM(Prices)*Rate"),
        (0, 1, 2, "EDATE([.A1];1)", "EDATE(A1,1)"),
        (0, 2, 2, 'Local+MID("abc";2;1)', 'Local+MID("abc",2,1)'),
        (0, 3, 2, "NA()", "NA()"),
        (1, 0, 0, "SUM([$Data.A1:.A4])", "SUM(Data!A1:A4)"),
        (1, 0, 1, "Rate*100", "Rate*100"),
        (1, 1, 0, "Last+1", "Last+1"),
        (1, 1, 1, "VLOOKUP(20;[$Data.$A$1:.$B$4];2;0)", "VLOOKUP(20,Data!$A$1:$B$4,2,0)"),
    ]
    # (tab, name, source range, definition as shown); Rate twice: global and local to Calc.
    names = [
        (0, "Rate", "$Data.$B$1", "Data!$B$1"), (0, "Prices", "$Data.$A$1:.$A$4", "Data!$A$1:$A$4"),
        (0, "Last", "$Data.$A$4", "Data!$A$4"), (1, "Local", "$Data.$A$2", "Data!$A$2"),
        (2, "Rate", "$Data.$B$2", "Data!$B$2"),
    ]
    values = {(0, 0): "10", (1, 0): "20", (2, 0): "30", (3, 0): "40", (0, 1): "0.25", (1, 1): "0.5"}

    def row_xml(sheet, r):
        cells = []
        for c in range(3):
            f = [x for x in formulas if x[0] == sheet and x[1] == r and x[2] == c]
            if f:
                cells.append('<table:table-cell table:formula=%s/>' % quoteattr("of:=" + f[0][3]))
            elif sheet == 0 and (r, c) in values:
                cells.append('<table:table-cell office:value-type="float" office:value="%s"/>' % values[(r, c)])
            else:
                cells.append("<table:table-cell/>")
        return "<table:table-row>%s</table:table-row>" % "".join(cells)

    def named(tab):
        return "<table:named-expressions>%s</table:named-expressions>" % "".join(
            '<table:named-range table:name="%s" table:base-cell-address="$Data.$A$1" '
            'table:cell-range-address="%s"/>' % (n, rng) for t, n, rng, _ in names if t == tab)

    data = "<table:table-header-rows>%s</table:table-header-rows>%s" % (
        row_xml(0, 0), "".join(row_xml(0, r) for r in range(1, 4)))
    calc = "".join(row_xml(1, r) for r in range(2))
    doc = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet>
<table:table table:name="Data">%s%s</table:table>
<table:table table:name="Calc">%s%s</table:table>
%s
</office:spreadsheet></office:body></office:document>
""" % (data, named(1), calc, named(2), named(0))
    src = os.path.join(tmp, "names_libreoffice.fods")
    with open(src, "w", encoding="utf-8") as f:
        f.write(doc)
    lo = os.path.join(tmp, "lo")
    os.mkdir(lo)
    subprocess.run(["soffice", "--headless", "--convert-to", "xls:MS Excel 97", "--outdir", lo, src], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=dict(os.environ, HOME=tmp))
    shutil.copy(os.path.join(lo, "names_libreoffice.xls"), out)
    declared = [(t, n, d) for t, n, _, d in names] + [(1, "\x07", "Data!$A$1:$IV$1")]  # the header row
    write_declared(os.path.join(out, "names_libreoffice.formulas"), declared,
                   [(s, r, c, t) for s, r, c, _, t in formulas])


tmp = tempfile.mkdtemp()
try:
    gnumeric(tmp)
    libreoffice(tmp)
finally:
    shutil.rmtree(tmp)
