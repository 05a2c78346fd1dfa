#!/usr/bin/python3
"""Writes the workbooks the benchmarks read, into OUT_DIR:

  big.xlsx   a 200,000 × 10 filler sheet ("Архив"), then the price sheet ("Цены")
             with 50,000 rows of filler below row 19; the price sheet is active
  big.ods    the same as an OpenDocument spreadsheet
  small.ods  the sample workbook's sheets as an OpenDocument spreadsheet

The price cells are copied from the sample workbook (sample/Price), so every file
prices exactly like the sample. The filler sheet comes BEFORE the active price sheet:
a reader that parses every sheet, or everything up to the active one, pays for it.

The xlsx is written with openpyxl in write-only mode; the ods is written as plain
zip and XML (the format is simple enough, and no extra package is needed).

Run with the system Python, which has openpyxl:
  /usr/bin/python3 bench/make_big_workbooks.py OUT_DIR [SAMPLE] [FILLER_ROWS] [TAIL_ROWS]
"""
import datetime
import os
import sys
import zipfile
from xml.sax.saxutils import escape, quoteattr

from openpyxl import Workbook, load_workbook

HERE = os.path.dirname(os.path.abspath(__file__))
out_dir = sys.argv[1] if len(sys.argv) > 1 else "."
sample = sys.argv[2] if len(sys.argv) > 2 else os.path.join(HERE, "..", "sample", "Price")
FILLER_ROWS = int(sys.argv[3]) if len(sys.argv) > 3 else 200_000
TAIL_ROWS = int(sys.argv[4]) if len(sys.argv) > 4 else 50_000
COLUMNS = 10
PRICE_ROWS = 19  # the price table ends at row 19 (the technological margin in A19)

FILLER_TITLE = "Архив"
PRICE_TITLE = "Цены"

CLIENTS = ["ООО «Полиграф»", "ИП Смирнов", "Типография №3", "ООО «Тиснение»", "АО «Переплёт»"]
KINDS = ["Латунь", "Магний"]
START = datetime.date(2015, 1, 1)


def filler_row(i):
    """Ten columns of an order archive: numbers, repeated texts and unique texts."""
    width = 1 + (i * 7) % 300 / 10
    height = 1 + (i * 13) % 400 / 10
    return [
        i,
        f"Заказ {i:06d}",
        CLIENTS[i % len(CLIENTS)],
        KINDS[i % 2],
        width,
        height,
        round(width * height * 17.5, 2),
        (i * 31) % 5,
        round((i % 1000) * 0.001, 3),
        f"Примечание к заказу {i}",
    ]


def read_sample(path):
    """Every sheet of the sample as (title, rows of values), and the active sheet's index."""
    with open(path, "rb") as f:
        wb = load_workbook(f, data_only=True)
    sheets = []
    for ws in wb.worksheets:
        rows = [[c.value for c in row] for row in ws.iter_rows(min_row=1, max_row=ws.max_row)]
        sheets.append((ws.title, rows))
    return sheets, wb.index(wb.active)


def price_rows(sample_sheets, active):
    title, rows = sample_sheets[active]
    rows = [list(r) for r in rows[:PRICE_ROWS]]
    while len(rows) < PRICE_ROWS:
        rows.append([])
    return rows


# ---- xlsx -------------------------------------------------------------------------


def write_xlsx(path, price):
    wb = Workbook(write_only=True)
    filler = wb.create_sheet(FILLER_TITLE)
    for i in range(1, FILLER_ROWS + 1):
        filler.append(filler_row(i))
    ws = wb.create_sheet(PRICE_TITLE)
    for row in price:
        ws.append(row)
    for i in range(1, TAIL_ROWS + 1):
        ws.append(filler_row(i))
    # The price sheet is the one that was open when the workbook was saved.
    wb.active = 1
    wb.save(path)
    add_dimensions(path, {"xl/worksheets/sheet1.xml": f"A1:{chr(64 + COLUMNS)}{FILLER_ROWS}",
                          "xl/worksheets/sheet2.xml": f"A1:N{PRICE_ROWS + TAIL_ROWS}"})


def add_dimensions(path, refs):
    """Adds the <dimension> element that spreadsheet programs write and openpyxl's
    write-only mode leaves out. Without it a reader that wants a sheet's size (openpyxl
    in read-only mode, for every sheet it opens) has to parse the whole sheet to learn it,
    which no workbook saved by Excel or LibreOffice would make it do."""
    tmp = path + ".dim"
    with zipfile.ZipFile(path) as src, zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED) as dst:
        for info in src.infolist():
            if info.filename not in refs:
                dst.writestr(info, src.read(info.filename))
                continue
            with src.open(info) as fin, dst.open(info.filename, "w", force_zip64=True) as fout:
                head = fin.read(1 << 16)
                tag = b"<sheetViews>" if b"<sheetViews>" in head else b"<sheetData>"
                at = head.index(tag)
                fout.write(head[:at] + f'<dimension ref="{refs[info.filename]}"/>'.encode() + head[at:])
                while chunk := fin.read(1 << 20):
                    fout.write(chunk)
    os.replace(tmp, path)


# ---- ods --------------------------------------------------------------------------

NS = (
    'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
    'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
    'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
    'xmlns:config="urn:oasis:names:tc:opendocument:xmlns:config:1.0" '
    'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
    'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
    'office:version="1.3"'
)
MIME = "application/vnd.oasis.opendocument.spreadsheet"


def ods_cell(value):
    if value is None:
        return "<table:table-cell/>"
    if isinstance(value, bool):
        v = "true" if value else "false"
        return f'<table:table-cell office:value-type="boolean" office:boolean-value="{v}"><text:p>{v.upper()}</text:p></table:table-cell>'
    if isinstance(value, (int, float)):
        # No display paragraph: the value attribute is the value, and leaving the text out
        # keeps content.xml of the big workbook below the reader's 256 MB bound on one part
        # (with it, 250,000 rows inflate to 258 MB and the workbook is refused).
        return f'<table:table-cell office:value-type="float" office:value="{value!r}"/>'
    if isinstance(value, datetime.datetime):
        v = value.isoformat()
        return f'<table:table-cell office:value-type="date" office:date-value="{v}"><text:p>{v}</text:p></table:table-cell>'
    paragraphs = "".join(f"<text:p>{escape(p)}</text:p>" for p in str(value).split("\n"))
    return f'<table:table-cell office:value-type="string">{paragraphs}</table:table-cell>'


def ods_row(values):
    while values and values[-1] is None:
        values = values[:-1]
    if not values:
        return "<table:table-row><table:table-cell/></table:table-row>"
    return "<table:table-row>" + "".join(ods_cell(v) for v in values) + "</table:table-row>"


def write_ods(path, tables, active_title):
    """tables: (title, iterable of rows); written one row at a time."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        # The mimetype comes first and stored, so that the file is recognised by its start.
        z.writestr(zipfile.ZipInfo("mimetype"), MIME, compress_type=zipfile.ZIP_STORED)
        z.writestr(
            "META-INF/manifest.xml",
            '<?xml version="1.0" encoding="UTF-8"?>\n'
            '<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.3">'
            f'<manifest:file-entry manifest:full-path="/" manifest:version="1.3" manifest:media-type="{MIME}"/>'
            '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>'
            '<manifest:file-entry manifest:full-path="settings.xml" manifest:media-type="text/xml"/>'
            "</manifest:manifest>",
        )
        z.writestr(
            "settings.xml",
            '<?xml version="1.0" encoding="UTF-8"?>\n'
            f"<office:document-settings {NS}><office:settings>"
            '<config:config-item-set config:name="ooo:view-settings">'
            '<config:config-item-map-indexed config:name="Views"><config:config-item-map-entry>'
            f'<config:config-item config:name="ActiveTable" config:type="string">{escape(active_title)}</config:config-item>'
            "</config:config-item-map-entry></config:config-item-map-indexed>"
            "</config:config-item-set></office:settings></office:document-settings>",
        )
        with z.open("content.xml", "w", force_zip64=True) as f:
            def put(text):
                f.write(text.encode("utf-8"))

            put(f'<?xml version="1.0" encoding="UTF-8"?>\n<office:document-content {NS}><office:body><office:spreadsheet>')
            for title, rows in tables:
                put(f"<table:table table:name={quoteattr(title)}>")
                chunk = []
                for row in rows:
                    chunk.append(ods_row(list(row)))
                    if len(chunk) >= 2000:
                        put("".join(chunk))
                        chunk = []
                put("".join(chunk))
                put("</table:table>")
            put("</office:spreadsheet></office:body></office:document-content>")


def main():
    os.makedirs(out_dir, exist_ok=True)
    sheets, active = read_sample(sample)
    price = price_rows(sheets, active)
    filler = (filler_row(i) for i in range(1, FILLER_ROWS + 1))

    def price_with_tail():
        yield from price
        for i in range(1, TAIL_ROWS + 1):
            yield filler_row(i)

    def done(name):
        full = os.path.join(out_dir, name)
        print(f"{full}: {os.path.getsize(full) / 1e6:.1f} MB")

    # Written under a temporary name first, so that an interrupted run leaves no file
    # that the build would take as up to date.
    for name, write in [
        ("small.ods", lambda p: write_ods(p, sheets, sheets[active][0])),
        ("big.xlsx", lambda p: write_xlsx(p, price)),
        ("big.ods", lambda p: write_ods(p, [(FILLER_TITLE, filler), (PRICE_TITLE, price_with_tail())], PRICE_TITLE)),
    ]:
        tmp = os.path.join(out_dir, name + ".part")
        write(tmp)
        os.replace(tmp, os.path.join(out_dir, name))
        done(name)


main()
