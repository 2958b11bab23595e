// Fonts of a few hundred bytes, made for a test: TrueType with square
// outlines mapped to chosen characters and embedded bitmap strikes of 1, 2,
// 4 or 8 bits a pixel; Type 1 with empty glyphs (or a square first) and
// any font matrix.
// FreeType reads them as it reads any font.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct tiny_glyph {
    uint32_t character;                  // mapped from this Unicode character
    int16_t x_min, y_min, x_max, y_max;  // the outline: one rectangle, in font units
    uint16_t advance;
};

struct tiny_strike {
    int bit_depth;  // 1, 2, 4 or 8
    // the first glyph's bitmap at every size from first_ppem to last_ppem
    // pixels: 4 x 4, its left half full ink, its right half none
    int first_ppem = 1, last_ppem = 64;
};

std::string tiny_font(uint16_t units_per_em, const std::vector<tiny_glyph>& glyphs,
                      const std::vector<tiny_strike>& strikes = {});

// A Type 1 font (PFA: its private part encrypted, in hexadecimal) whose
// glyphs have no outline, only an advance in font units, each named
// uniXXXX for its character; matrix is the FontMatrix, "0.001 0 0 0.001 0 0"
// for the usual 1000 units to the em. Where ink is given, the first glyph
// is a square of ink units a side at its origin.
std::string tiny_type1(const std::string& matrix,
                       const std::vector<std::pair<uint32_t, int>>& advances, int ink = 0);
