#!/usr/bin/python3
# Comments, data validations of every kind, an embedded chart and a chart
# sheet, made as an Office Open XML workbook with python3-openpyxl and
# written as BIFF8 by LibreOffice headless and by Gnumeric's ssconvert;
# beside each the same workbook without them (_plain) and what the source
# declared (.objects, in the format of gen_objects_writeexcel.pl).
# LibreOffice keeps the chart sheet as a worksheet holding the chart.
# ssconvert brings no charts over from this format (the chart sheet becomes
# an empty worksheet), writes a zero byte after the prompt title of a rule
# without prompt text, which its count leaves out (so its source has no such
# title) and keeps the commas of a list.
# Run by make_objects_fixtures.sh.
import os
import shutil
import subprocess
import sys
import tempfile

from openpyxl import Workbook
from openpyxl.chart import BarChart, LineChart, Reference
from openpyxl.comments import Comment
from openpyxl.worksheet.datavalidation import DataValidation

out = sys.argv[1]
LONG = "".join(chr(ord("a") + i % 26) for i in range(9000))
NOTES = [
    (0, 1, 1, "Short note"),
    (0, 0, 0, "first line\nsecond line"),
    (0, 2, 2, LONG),
    (0, 4, 3, "caf\u00e9 cr\u00e8me \u20ac"),
    (0, 7, 0, "third on Data"),
    (1, 0, 1, "On the second sheet"),
]
# sheet, areas, type, operator, formula 1, formula 2, style, input title, input message, error title, error message
VALID = [
    (0, "F1", "whole", "between", "1", "10", "stop", "Whole", "From 1 to 10", "Wrong", "Not between 1 and 10"),
    (0, "F2:F3 G6:G8 F10:H10", "decimal", "greaterThan", "0.5", None, "warning", None, None, None, None),
    (0, "F4", "list", None, '"a,b,c"', None, "information", "Pr\u00e9fix \u20ac", None, None, None),
    (0, "F5", "list", None, "$A$1:$A$5", None, "stop", None, None, None, None),
    (0, "F6", "date", "between", "39448", "39813", "stop", None, None, None, None),
    (0, "F7", "time", "notBetween", "0.25", "0.5", "stop", None, None, None, None),
    (0, "F8", "textLength", "lessThanOrEqual", "5", None, "stop", None, None, None, None),
    (0, "F9", "custom", None, "AND(B1>0,B1<100)", None, "stop", None, None, None, None),
    (1, "B2:C4", "whole", "greaterThanOrEqual", "Data!$B$1", None, "stop", None, None, None, None),
]


def book(path, plain, no_lone_titles):
    wb = Workbook()
    data = wb.active
    data.title = "Data"
    more = wb.create_sheet("More")
    for r in range(12):
        data.cell(r + 1, 1, "item %d" % r)
        data.cell(r + 1, 2, r * 2.5)
        if r < 6:
            more.cell(r + 1, 1, r + 100)
    data.cell(4, 4, "caf\u00e9")
    if not plain:
        sheets = [data, more]
        for s, r, c, text in NOTES:
            sheets[s].cell(r + 1, c + 1).comment = Comment(text, "gen")
        for s, areas, kind, op, f1, f2, style, it, im, et, em in VALID:
            if no_lone_titles and not im:
                it = None
            dv = DataValidation(type=kind, operator=op, formula1=f1, formula2=f2, errorStyle=style,
                                promptTitle=it, prompt=im, errorTitle=et, error=em, allow_blank=True,
                                showInputMessage=True, showErrorMessage=True)
            for a in areas.split():
                dv.add(a)
            sheets[s].add_data_validation(dv)
        chart = BarChart()
        chart.add_data(Reference(data, min_col=2, min_row=1, max_row=6))
        chart.set_categories(Reference(data, min_col=1, min_row=1, max_row=6))
        data.add_chart(chart, "J2")
        trend = wb.create_chartsheet("Trend")
        line = LineChart()
        line.add_data(Reference(data, min_col=2, min_row=1, max_row=12))
        trend.add_chart(line)
    wb.save(path)


TYPES = {"whole": 1, "decimal": 2, "list": 3, "date": 4, "time": 5, "textLength": 6, "custom": 7}
STYLES = {"stop": 0, "warning": 1, "information": 2}
OPERATORS = {None: 0, "between": 0, "notBetween": 1, "equal": 2, "notEqual": 3, "greaterThan": 4, "lessThan": 5,
             "greaterThanOrEqual": 6, "lessThanOrEqual": 7}


def col_row(ref):
    col = ord(ref[0]) - 65
    return int(ref[1:]) - 1, col


def declare(path, empty_text, list_separator, no_formula, titles_alone, charts):
    """The declared objects as the writer stores them: a prompt or error text
    with characters beyond ASCII as its UTF-16 bytes, an empty one as
    empty_text, a list of values with list_separator between them, a second
    formula not given as no_formula."""

    def hexa(s):
        return s.encode("cp1252").hex() if s else "-"

    def stored(s):
        if not s:
            s = empty_text
            return s.encode().hex() if s else "-"
        return s.encode("utf-16-le" if any(ord(c) > 127 for c in s) else "ascii").hex()

    def formula(f):
        if not f:
            return no_formula.encode().hex() if no_formula else "-"
        if f.startswith('"'):
            f = f.replace(",", list_separator)
        return f.encode("cp1252").hex()

    with open(path, "w") as f:
        for s, r, c, text in NOTES:
            f.write("note %d %d %d %s\n" % (s, r, c, hexa(text)))
        for s, areas, kind, op, f1, f2, style, it, im, et, em in VALID:
            rects = []
            for a in areas.split():
                first, _, last = a.partition(":")
                (r1, c1), (r2, c2) = col_row(first), col_row(last or first)
                rects.append("%d,%d,%d,%d" % (r1, r2, c1, c2))
            if not titles_alone and not im:
                it = None
            f.write("valid %d %d %d %d %s %s %s %s %s %s %s\n" % (
                s, TYPES[kind], STYLES[style], OPERATORS[op], stored(it), stored(et), stored(im), stored(em),
                formula(f1), formula(f2), ";".join(rects)))
        for name in charts:
            f.write("chart %s\n" % ("\0" + name).encode().hex())


tmp = tempfile.mkdtemp()
try:
    for plain in (False, True):
        suffix = "_plain" if plain else ""
        src = os.path.join(tmp, "objects%s.xlsx" % suffix)
        book(src, plain, False)
        lo = os.path.join(tmp, "lo")
        os.makedirs(lo, exist_ok=True)
        subprocess.run(["soffice", "--headless", "--convert-to", "xls:MS Excel 97", "--outdir", lo, src],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       env=dict(os.environ, HOME=tmp))
        shutil.copy(os.path.join(lo, "objects%s.xls" % suffix), os.path.join(out, "libreoffice_objects%s.xls" % suffix))
        src = os.path.join(tmp, "ascii%s.xlsx" % suffix)
        book(src, plain, True)
        subprocess.run(["ssconvert", "-T", "Gnumeric_Excel:excel_biff8", src,
                        os.path.join(out, "gnumeric_objects%s.xls" % suffix)],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    declare(os.path.join(out, "libreoffice_objects.objects"), "\0", "\0", "0", True, ("Data", "Trend"))
    declare(os.path.join(out, "gnumeric_objects.objects"), "", ",", "", False, ())
finally:
    shutil.rmtree(tmp)
