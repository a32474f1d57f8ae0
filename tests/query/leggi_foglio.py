"""Prints every cell of the first sheet of a workbook as row<TAB>column<TAB>type<TAB>value,
line breaks in a value written as \\r and \\n.

Used by the export tests to read back what the exports wrote. A workbook of the
Office Open XML format with another extension is read through a copy.
"""
import os
import shutil
import sys
import tempfile

import openpyxl

path = sys.argv[1]
with tempfile.TemporaryDirectory() as folder:
    copy = os.path.join(folder, "copia.xlsx")
    shutil.copyfile(path, copy)
    sheet = openpyxl.load_workbook(copy).worksheets[0]
    for row in sheet.iter_rows():
        for cell in row:
            if cell.value is not None:
                value = str(cell.value).replace("\r", "\\r").replace("\n", "\\n")
                print(f"{cell.row}\t{cell.column}\t{cell.data_type}\t{value}")
