#pragma once
// Where a shop keeps each price in its workbook, written independently of the reader's own
// cell map, and a helper that writes a price list there with libxlsxwriter: for tests that
// read a real workbook file and compare with the prices in code.

#include "prices/price_list.h"

#include <xlsxwriter.h>

namespace kliche {

struct CellOf {
    int row, col; // from 0
    long double PriceList::*field;
};

// Where the shop keeps each price, written independently of the reader's own map.
inline const CellOf kPriceCells[] = {
    {2, 1, &PriceList::Zena_L_min},     {2, 2, &PriceList::Zena_M_Gr_min},
    {10, 1, &PriceList::Zena_M7_min},   {10, 2, &PriceList::Zena_M4_min},
    {10, 3, &PriceList::Zena_M3_min},   {10, 4, &PriceList::Zena_M2_min},
    {1, 5, &PriceList::Zena_KM_min},    {3, 1, &PriceList::Zena_L},
    {3, 2, &PriceList::Zena_M_Gr},      {11, 1, &PriceList::Zena_M7_1},
    {12, 1, &PriceList::Zena_M7_2},     {13, 1, &PriceList::Zena_M7_3},
    {14, 1, &PriceList::Zena_M7_4},     {15, 1, &PriceList::Zena_M7_5},
    {11, 2, &PriceList::Zena_M4_1},     {12, 2, &PriceList::Zena_M4_2},
    {13, 2, &PriceList::Zena_M4_3},     {14, 2, &PriceList::Zena_M4_4},
    {15, 2, &PriceList::Zena_M4_5},     {11, 3, &PriceList::Zena_M3_1},
    {12, 3, &PriceList::Zena_M3_2},     {13, 3, &PriceList::Zena_M3_3},
    {14, 3, &PriceList::Zena_M3_4},     {15, 3, &PriceList::Zena_M3_5},
    {11, 4, &PriceList::Zena_M2_1},     {12, 4, &PriceList::Zena_M2_2},
    {13, 4, &PriceList::Zena_M2_3},     {14, 4, &PriceList::Zena_M2_4},
    {15, 4, &PriceList::Zena_M2_5},     {2, 5, &PriceList::Zena_KM},
    {1, 9, &PriceList::Zena_File_A4},   {3, 9, &PriceList::Zena_Faski},
    {5, 9, &PriceList::Zena_Frezer},    {4, 9, &PriceList::Zena_Otv},
    {9, 9, &PriceList::Zena_ot_1_5},    {7, 9, &PriceList::Zena_Sr_budni},
    {8, 9, &PriceList::Zena_Sr_Vihodn}, {18, 0, &PriceList::TP},
};

// Writes the 38 prices of `p` into `sheet` at the cells above (not the four size texts).
inline void writePriceCells(lxw_worksheet* sheet, const PriceList& p) {
    for (const auto& c : kPriceCells)
        worksheet_write_number(sheet, static_cast<lxw_row_t>(c.row), static_cast<lxw_col_t>(c.col),
                               static_cast<double>(p.*c.field), nullptr);
}

} // namespace kliche
