// Helpers shared by the tests: the headless screen, fixture fonts made on
// the fly, temporary directories and the shown picture.
#pragma once

#include "harness/harness.h"
#include "state/reader_state.h"

#include <string>
#include <vector>

// Starts SDL on the dummy driver once per process and sets reader.screen.
inline void start_video() { start_dummy_video(); }

// Releases what the reader state owns and zeroes it, keeping the screen.
void reset_reader();

// A fresh directory under /tmp, removed with everything in it at the end.
struct temp_dir {
    std::string path;
    temp_dir();
    ~temp_dir();
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// The working directory for one scope.
struct scoped_cwd {
    int saved;
    explicit scoped_cwd(const std::string& path);
    ~scoped_cwd();
};

// Font strips. The marker row is spelled with '|' for a separator column,
// '~' for a column whose colour differs from the separator's but converts to
// the same 16-bit value, and '.' for a glyph column. Glyph columns carry
// ink_colour(byte, column) in rows 1 and below; row 0 of a glyph column is
// the background colour.
constexpr uint16_t SEPARATOR_565 = 0xF800;
constexpr uint16_t BACKGROUND_565 = 0xFFFF;
uint16_t ink_colour(int byte, int column);
std::string strip_for_widths(const std::vector<int>& widths);
void write_strip(const std::string& path, const std::string& marker, int height);
void load_strip(const std::string& marker, int height);
// The usual fixture: every glyph from 33 to 126 five pixels wide.
void load_five_pixel_font(int height = 14);

// The picture in the window, and the page currently being drawn.
std::vector<uint16_t> shown_picture();
std::vector<uint16_t> drawing_page();
