// TrueType fonts of a few hundred bytes, made for a test: square outlines
// mapped to chosen characters, and embedded bitmap strikes of 1, 2, 4 or 8
// bits a pixel. FreeType reads them as it reads any font.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct tiny_glyph {
    uint32_t character;              // mapped from this Unicode character
    int16_t x_min, y_min, x_max, y_max;  // the outline: one rectangle, in font units
    uint16_t advance;
};

struct tiny_strike {
    int bit_depth;  // 1, 2, 4 or 8
    // the first glyph's bitmap at every size from 1 to 64 pixels: 4 x 4,
    // its left half full ink, its right half none
};

std::string tiny_font(uint16_t units_per_em, const std::vector<tiny_glyph>& glyphs,
                      const std::vector<tiny_strike>& strikes = {});
