#pragma once
// What the calculator takes from the price workbook: the four largest-size texts,
// the 37 prices and factors, and the technological margin. Each field is filled
// once at start-up and never changes afterwards. Money is in roubles, lengths in cm.
//
// The traced names are transliterated Russian. A short glossary:
//   Zena       price (цена); the suffix _min marks a minimum charge
//   Zena_L     brass (латунь) engraving; Zena_M_Gr: magnesium (магний) engraving (гравировка)
//   Zena_M7_1  etched magnesium, 7 mm plate, area band 1 (bands 1 to 5, smallest area first);
//              likewise M4 (4 and 5 mm), M3 (3 mm) and M2 (2, 1,75 and 1 mm)
//   Vis, Shir  height (высота) and width (ширина) of the plate, in cm
//   Kol        count (количество): Kol_KM counter-matrices, Kol_Otv holes
//   KM         counter-matrix (контрматрица), the matching die of a Congreve plate
//   Otv        hole (отверстие)
//   TP         technological margin (технологический припуск), added on every side
//   Faski      bevels (фаски); Frezer: milling (фрезерование) of shelves around the plate
//   File_A4    output from a file, per A4 sheet; FVivod: that output (вывод) in sheets
//   ot_1_5     etching or engraving from 1,5 mm deep (от 1,5), up to 4 mm
//   Sr_budni   urgent (срочно) on weekdays (будни); Sr_Vihodn: on days off (выходные)
//   SS, SSS    largest engraved plate; zz, zzz: largest etched plate (as texts)

#include <string>

namespace kliche {

struct PriceList {
    std::u16string SS;  // largest engraved plate, first number, as the workbook wrote it
    std::u16string SSS; // largest engraved plate, second number
    std::u16string zz;  // largest etched plate, first number
    std::u16string zzz; // largest etched plate, second number

    long double TP = 0; // technological margin, added on every side of the plate

    long double Zena_L_min = 0;    // minimum charge, engraving on brass
    long double Zena_M_Gr_min = 0; // minimum charge, engraving on magnesium
    long double Zena_M7_min = 0;   // minimum charge, etched 7 mm or 6.35 mm
    long double Zena_M4_min = 0;   // minimum charge, etched 4 mm or 5 mm
    long double Zena_M3_min = 0;   // minimum charge, etched 3 mm
    long double Zena_M2_min = 0;   // minimum charge, etched 2 mm, 1.75 mm or 1 mm
    long double Zena_KM_min = 0;   // minimum charge for all counter-matrices of an order
    long double Zena_L = 0;        // rate per cm², engraving on brass
    long double Zena_M_Gr = 0;     // rate per cm², engraving on magnesium
    long double Zena_M7_1 = 0, Zena_M7_2 = 0, Zena_M7_3 = 0, Zena_M7_4 = 0, Zena_M7_5 = 0;
    long double Zena_M4_1 = 0, Zena_M4_2 = 0, Zena_M4_3 = 0, Zena_M4_4 = 0, Zena_M4_5 = 0;
    long double Zena_M3_1 = 0, Zena_M3_2 = 0, Zena_M3_3 = 0, Zena_M3_4 = 0, Zena_M3_5 = 0;
    long double Zena_M2_1 = 0, Zena_M2_2 = 0, Zena_M2_3 = 0, Zena_M2_4 = 0, Zena_M2_5 = 0;
    long double Zena_KM = 0;        // counter-matrix rate per cm² and per counter-matrix
    long double Zena_File_A4 = 0;   // output from a file, per A4 sheet
    long double Zena_Faski = 0;     // bevel cutting, per cm of perimeter
    long double Zena_Frezer = 0;    // shelf milling around the perimeter
    long double Zena_Otv = 0;       // per drilled hole
    long double Zena_ot_1_5 = 0;    // surcharge factor, depth 1.5 to 4 mm
    long double Zena_Sr_budni = 0;  // surcharge factor, urgent on weekdays
    long double Zena_Sr_Vihodn = 0; // surcharge factor, urgent on days off
};

} // namespace kliche
