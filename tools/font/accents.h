// Which characters of a strip are accented letters, and of which letter:
// at small sizes an accent takes a pixel or two, and a glyph cut to the
// letter's own narrow cell loses it ("naïve" reads "naive"), so the strip
// gives these glyphs room and checks that they can be told apart.
#pragma once

// The letter that c puts accents on (é, è, ê and ë on e; Ç on C), by its
// canonical decomposition; 0 when c is not an accented letter.
char32_t accented_base(char32_t c);
