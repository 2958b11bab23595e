// A font's glyphs as the reader's strip: the characters of a table at the
// largest pixel size at which all of them fit the line, each glyph's bitmap
// read at whatever depth the font holds it, laid side by side between
// separator columns in colours the 16-bit screen keeps exactly. An accented
// letter's cell holds its whole accent and is at least 3 pixels wide, so
// that ì í î ï are not four i's. A glyph too large for any line is left
// blank, and a face with none of the table's glyphs, or with no ink in any,
// is refused. reader-font writes the strip; its fuzz target checks it.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <vector>

constexpr int FIRST_BYTE = 33, LAST_BYTE = 255;

struct rgb {
    uint8_t r, g, b;
};

// The colour cut to what the 5-6-5 screen format keeps.
rgb exact(rgb c);

// The character each byte shows in the table of that name, 0 for none.
std::vector<FT_ULong> strip_characters(const char* table);

struct strip_style {
    int height;  // the line pitch, 2 to 255
    rgb foreground, background;
    bool mono;  // no anti-aliasing
};

struct font_strip {
    int size = 0;  // the pixel size the glyphs are rendered at
    int width = 0, height = 0;
    std::vector<int> widths;  // each byte's cell, FIRST_BYTE to LAST_BYTE
    // each accented letter's byte: the byte of a glyph of the same letter
    // that it cannot be told from at this size (too few pixels for its
    // accent), or 0; FIRST_BYTE to LAST_BYTE
    std::vector<int> alike;
    // rows of width pixels, top first, each three bytes: blue, green, red;
    // pitch bytes a row, padded to four as SDL and BMP files lay them out
    std::vector<uint8_t> pixels;
    int pitch = 0;
};

// The strip of face, by its Unicode charmap, for the bytes of characters
// (from strip_characters of table). Warns of missing and blank glyphs, and
// fails when the face has no outlines, none of the glyphs, no ink in any,
// or would make a strip too wide to load; font and table name them.
font_strip render_strip(FT_Library library, FT_Face face, const std::vector<FT_ULong>& characters,
                        const strip_style& style, const char* font, const char* table);
