// Images made byte by byte, so that nothing else is needed to have them:
// a font strip in formats other than BMP, and images as a damaged card or
// a hostile hand leaves them, each the smallest that shows one way a
// decoder goes wrong: it spins at the end of a cut file, trusts a size it
// is told, or hands back a surface that cannot be read.
#pragma once

#include <string>

// rgb: width x height pixels of 3 bytes, row by row.
std::string png_of(int width, int height, const std::string& rgb);
std::string ppm_of(int width, int height, const std::string& rgb);

// GIF header and screen, then an extension cut after its label (15 bytes).
std::string gif_cut_in_extension();

// A GIF that claims an image of width x height and holds almost nothing.
std::string gif_claiming(int width, int height);

// An 8-bit RLE BMP of width x height whose few bytes end the bitmap at once.
std::string bmp_rle_claiming(int width, int height);

// A truecolour PNG of width x height, every row of zeros: well-formed, and
// a few hundred kilobytes for hundreds of megabytes of pixels.
std::string png_of_zeros(int width, int height);

// A PNG cut after an ancillary chunk: libpng meets the chunk again and
// again, each time with a CRC warning.
std::string png_cut_after_text();

// A 16-colour PCX whose Xmax reads -2: a width of -1, rows of no bytes.
std::string pcx_width_minus_one();

// A 16-colour BMP whose bit count reads 0x8004: a 4-bit surface without a
// palette.
std::string bmp_bit_count_8004();

// An 8-bit BMP with a 2-colour palette whose pixels are 200.
std::string bmp_pixels_past_palette();
