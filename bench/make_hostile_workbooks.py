#!/usr/bin/python3
"""Writes small workbooks that are damaged or cost much to scan, into OUT_DIR:

  flipped_bit.xlsx      the sample with its price sheet stored uncompressed and one bit
                        flipped after the CRC was computed (row 2 reads as row 3)
  changed_price.ods     the sample as ods, content.xml stored and its first price of 1500
                        changed to 9500 after the CRC was computed
  size_plus_100.xlsx    the sample with the price sheet stored and its declared size
                        100 bytes more than what is stored
  million_tables.ods    10^6 one-cell tables before the active one (some 330 KB)
  wide_row.xlsx         about 2 GB of cells in row 1 of the price sheet (some 6 MB)
  wide_row.ods          the same as ods

The damaged ones must be refused, and every one must end in well under two seconds:
`kliche-prices OUT_DIR/FILE` shows what the reader makes of each. small.ods from
make_big_workbooks.py in OUT_DIR is the ods the ods files are made from, so run that
first. Run with the system Python:
  /usr/bin/python3 bench/make_hostile_workbooks.py OUT_DIR [SAMPLE]
"""
import os
import struct
import sys
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
out_dir = sys.argv[1] if len(sys.argv) > 1 else "."
sample = sys.argv[2] if len(sys.argv) > 2 else os.path.join(HERE, "..", "sample", "Price")
small_ods = os.path.join(out_dir, "small.ods")

WIDE_BYTES = 2_000_000_000  # under the 2 GiB bound on a streamed part


def parts_of(path):
    with zipfile.ZipFile(path) as z:
        return [(i.filename, z.read(i.filename)) for i in z.infolist()]


def active_sheet(parts):
    """The part name of the xlsx's active sheet (the sample's second sheet)."""
    names = [n for n, _ in parts if n.startswith("xl/worksheets/sheet")]
    return sorted(names)[-1]


def write(path, parts, stored=(), streamed=None):
    """Writes `parts`; those named in `stored` uncompressed. `streamed` is (name, pieces):
    a part deflated piece by piece, put where a part of that name stands."""
    with zipfile.ZipFile(path, "w") as z:
        for name, data in parts:
            if streamed and name == streamed[0]:
                info = zipfile.ZipInfo(name)
                info.compress_type = zipfile.ZIP_DEFLATED
                with z.open(info, "w") as out:
                    for piece in streamed[1]():
                        out.write(piece)
                continue
            method = zipfile.ZIP_STORED if name in stored else zipfile.ZIP_DEFLATED
            z.writestr(zipfile.ZipInfo(name), data, compress_type=method)


def patch_stored(path, name, old, new):
    """Replaces bytes inside the stored part `name` without touching its CRC."""
    data = bytearray(open(path, "rb").read())
    header = data.find(b"PK\x03\x04")
    while header >= 0:
        name_len, extra_len = struct.unpack_from("<HH", data, header + 26)
        if data[header + 30:header + 30 + name_len] == name.encode():
            start = header + 30 + name_len + extra_len
            size = struct.unpack_from("<I", data, header + 18)[0]
            at = data.find(old, start, start + size)
            assert at >= 0, (name, old)
            data[at:at + len(old)] = new
            open(path, "wb").write(data)
            return
        header = data.find(b"PK\x03\x04", header + 4)
    raise SystemExit(f"no part {name} in {path}")


def add_to_declared_size(path, name, extra):
    """Adds `extra` to the declared uncompressed size of `name`, in both its headers."""
    data = bytearray(open(path, "rb").read())
    for signature, size_at, name_len_at, name_at in ((b"PK\x03\x04", 22, 26, 30),
                                                     (b"PK\x01\x02", 24, 28, 46)):
        at = data.find(signature)
        while at >= 0:
            name_len = struct.unpack_from("<H", data, at + name_len_at)[0]
            if data[at + name_at:at + name_at + name_len] == name.encode():
                size = struct.unpack_from("<I", data, at + size_at)[0]
                struct.pack_into("<I", data, at + size_at, size + extra)
            at = data.find(signature, at + 4)
    open(path, "wb").write(data)


def pieces_until(total, piece):
    """`piece(n)` for n = 0, 1, ... up to about `total` bytes, a megabyte at a time. The
    numbers in it vary just enough that it compresses some 300 times, under the ratio at
    which a part is refused as a bomb."""
    sent = 0
    n = 0
    while sent < total:
        chunk = bytearray()
        while len(chunk) < 1 << 20:
            chunk += piece(n)
            n += 1
        sent += len(chunk)
        yield bytes(chunk)


def xlsx_files():
    parts = parts_of(sample)
    sheet = active_sheet(parts)

    path = os.path.join(out_dir, "flipped_bit.xlsx")
    write(path, parts, stored={sheet})
    patch_stored(path, sheet, b'<row r="2"', b'<row r="3"')

    path = os.path.join(out_dir, "size_plus_100.xlsx")
    write(path, parts, stored={sheet})
    add_to_declared_size(path, sheet, 100)

    content = dict(parts)[sheet]
    start = content.index(b"<sheetData>") + len(b"<sheetData>")
    end = content.index(b'<row r="2"')
    head, row1, rest = content[:start], content[start:end], content[end:]
    row_open = row1[:row1.index(b">") + 1]
    row_cells = row1[len(row_open):-len(b"</row>")]

    def wide():
        yield head + row_open + row_cells
        yield from pieces_until(WIDE_BYTES,
                                lambda n: b'<c s="1"><v>%d</v></c>' % (n % 3))
        yield b"</row>" + rest

    write(os.path.join(out_dir, "wide_row.xlsx"), parts, streamed=(sheet, wide))


def ods_files():
    parts = parts_of(small_ods)
    content = dict(parts)["content.xml"]
    active = content.index(b'<table:table table:name="\xd0\xa6\xd0\xb5\xd0\xbd\xd1\x8b"')

    path = os.path.join(out_dir, "changed_price.ods")
    write(path, parts, stored={"content.xml"})
    patch_stored(path, "content.xml", b'office:value="1500"', b'office:value="9500"')

    def tables():
        yield content[:active]
        one = (b'<table:table table:name="T"><table:table-row><table:table-cell/>'
               b"</table:table-row></table:table>")
        for _ in range(100):
            yield one * 10_000
        yield content[active:]

    write(os.path.join(out_dir, "million_tables.ods"), parts, streamed=("content.xml", tables))

    first_row = content.index(b"<table:table-row", active)
    cells_at = content.index(b">", first_row) + 1

    def wide():
        yield content[:cells_at]
        yield from pieces_until(
            WIDE_BYTES, lambda n: b'<table:table-cell office:value-type="float" office:value="%d">'
            b"<text:p>%d</text:p></table:table-cell>" % (n % 2, n % 2))
        yield content[cells_at:]

    write(os.path.join(out_dir, "wide_row.ods"), parts, streamed=("content.xml", wide))


if __name__ == "__main__":
    xlsx_files()
    ods_files()
