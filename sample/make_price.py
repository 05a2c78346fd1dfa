#!/usr/bin/python3
"""Writes the sample price workbook `Price` (an .xlsx file without extension).

The prices are those of a small print shop in roubles. The workbook has a notes
sheet first and the price sheet second; the price sheet is the active one, as the
calculator reads the sheet that was active when the workbook was saved.

Run with the system Python, which has openpyxl:  /usr/bin/python3 sample/make_price.py [OUT]
"""
import os
import sys

from openpyxl import Workbook
from openpyxl.styles import Alignment, Font, PatternFill

out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "Price")

wb = Workbook()
notes = wb.active
notes.title = "Справка"
for row in [
    ["Как пользоваться прайс-листом"],
    ["Калькулятор клише читает лист «Цены», открытый при последнем сохранении книги."],
    ["Цены указаны в рублях, площади в см², размеры в см."],
    ["Надбавки за срочность и глубину указаны долей от стоимости клише (0,3 = 30 %)."],
    ["Не переставляйте ячейки с ценами: калькулятор берёт их по адресам."],
    ["Прайс действует с 1 февраля 2024 г."],
]:
    notes.append(row)
notes.column_dimensions["A"].width = 90

ws = wb.create_sheet("Цены")
bold = Font(bold=True)
head = PatternFill("solid", fgColor="DDEBF7")

def put(ref, value, fmt=None, strong=False):
    cell = ws[ref]
    cell.value = value
    if fmt:
        cell.number_format = fmt
    if strong:
        cell.font = bold
        cell.fill = head
    return cell

RUB = '#,##0.00" ₽"'
FACTOR = "0.00"

put("A1", "Прайс-лист на изготовление клише", strong=True)

# Engraving: minimum charge and rate per cm², brass and magnesium.
put("A2", "Гравировка", strong=True)
put("B2", "Латунь", strong=True)
put("C2", "Магний", strong=True)
put("A3", "Минимальная стоимость, руб.")
put("B3", 1500, RUB)
put("C3", 1200, RUB)
put("A4", "Цена за 1 см², руб.")
put("B4", 45, RUB)
put("C4", 32.5, RUB)

# Counter-matrices for Congreve plates.
put("E2", "Контрматрица: минимум, руб.")
put("F2", 800, RUB)
put("E3", "Контрматрица за 1 см², руб.")
put("F3", 12, RUB)

# Related works and services.
put("I1", "Дополнительные работы", strong=True)
put("I2", "Вывод с файла, за лист А4")
put("J2", 350, RUB)
put("I4", "Снятие фасок, за 1 см периметра")
put("J4", 4.5, RUB)
put("I5", "Сверление отверстия, за 1 шт.")
put("J5", 25, RUB)
put("I6", "Фрезеровка полки, за 1 см периметра")
put("J6", 6, RUB)
put("I7", "Надбавки (доля от стоимости)", strong=True)
put("I8", "Срочно, в будни")
put("J8", 0.3, FACTOR)
put("I9", "Срочно, в выходные")
put("J9", 0.5, FACTOR)
put("I10", "Глубина от 1,5 до 4 мм")
put("J10", 0.3, FACTOR)

# Largest plates, width and height in cm.
put("L1", "Макс. размер, см", strong=True)
put("M1", "Гравировка", strong=True)
put("N1", "Травление", strong=True)
put("L2", "ширина")
put("M2", 30)
put("N2", 40)
put("L3", "высота")
put("M3", 40)
put("N3", 60)

# Etching on magnesium by thickness: minimum charge and rate per cm² by area band.
put("A10", "Травление, магний", strong=True)
put("B10", "7 / 6,35 мм", strong=True)
put("C10", "4 / 5 мм", strong=True)
put("D10", "3 мм", strong=True)
put("E10", "2 / 1,75 / 1 мм", strong=True)
put("A11", "Минимальная стоимость, руб.")
for col, value in zip("BCDE", [2500, 2000, 1800, 1500]):
    put(f"{col}11", value, RUB)
bands = ["до 100 см²", "101–500 см²", "501–1500 см²", "1501–3000 см²", "от 3001 см²"]
rates = {
    "B": [38, 34, 30, 27, 24],
    "C": [30, 27, 24, 21.5, 19],
    "D": [26, 23, 20.5, 18, 16],
    "E": [22, 19.5, 17, 15, 13.5],
}
for i, band in enumerate(bands):
    row = 12 + i
    put(f"A{row}", band)
    for col in "BCDE":
        put(f"{col}{row}", rates[col][i], RUB)

# Technological margin added on every side of the plate.
put("A18", "Технологический припуск на сторону, см", strong=True)
put("A19", 0.5, "0.0")

ws.column_dimensions["A"].width = 40
ws.column_dimensions["E"].width = 30
ws.column_dimensions["I"].width = 38
ws.column_dimensions["L"].width = 18
for c in "BCDFJMN":
    ws.column_dimensions[c].width = 13
for row in ws.iter_rows():
    for cell in row:
        cell.alignment = Alignment(vertical="center")

# The price sheet is the one open when the workbook is saved.
wb.active = 1
notes.sheet_view.tabSelected = False
ws.sheet_view.tabSelected = True
wb.save(out)
