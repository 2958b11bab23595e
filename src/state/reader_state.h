// The reader state: the one global record that every part of the reader
// reads and writes in place. It starts zero-filled and lives as long as the
// process; nothing else holds shared data, and nothing here is locked: the
// reader has one thread. What it owns (the text, the font and its shifted
// copy, the bookmarks file and its folder, the register mapping) is put in
// place and released only through the functions at the end, one pair a
// resource, so that a new one never leaks the old.
#pragma once

#include <SDL.h>
#include <cstdint>
#include <cstdio>

constexpr int32_t MODE_READING = 1;   // a document is shown; final
constexpr int32_t MODE_BROWSING = 2;  // a directory listing is shown
constexpr uint32_t LINE_TABLE_CAPACITY = 524288;

// One display line: a run of bytes of text_buffer and how to justify it.
struct line_entry {
    uint32_t start;  // offset of the line's first byte in text_buffer
    uint8_t length;  // bytes drawn, from start on; at most 255
    uint8_t gaps;    // spaces and tabs over which spare is spread
    uint16_t spare;  // pixels short of the full width; 0 ends a paragraph
};
static_assert(sizeof(line_entry) == 8, "the layout writes entries as two words");
static_assert(sizeof(line_entry) * LINE_TABLE_CAPACITY == 4u << 20, "4 MiB of line table");

struct reader_state {
    // Start-up paths (app/startup.cpp)
    char program_dir[256];  // where font.bmp and bookmarks are; empty when the path did not fit
    char start_dir[256];    // the working directory at start; empty when it did not fit

    // Text and lines (documents/ write the text, display/layout.cpp the lines)
    char* text_buffer;     // the text shown, one heap block the state owns: a document or the
                           // listing (install_text)
    uint32_t text_length;  // bytes of text; text_buffer[text_length] is NUL, and NUL bytes
                           // before it are text
    uint32_t line_count;   // entries of line_table in use: at least 1 once a text is shown
    line_entry line_table[LINE_TABLE_CAPACITY];  // the display lines, in text order
    uint32_t scroll_y;        // pixels: the text row at the top of the text area. Scrolling keeps
                              // it within scroll_limit(), a bookmark may set it beyond
    int32_t reader_mode;      // 0 before the first text, then MODE_READING or MODE_BROWSING
    char document_name[256];  // final path component of the document: its bookmark key

    // Bookmarks (documents/bookmarks.cpp)
    FILE* bookmarks_file;  // "bookmarks" in program_dir, open to append (or only to read, when
                           // it cannot be written); null: no bookmarks (install_bookmarks)
    int bookmarks_dir;     // program_dir, held open to find a replaced bookmarks file; -1

    // Font (display/font.cpp)
    uint16_t glyph_end;  // one past the last byte with a glyph; glyphs are 33 to glyph_end - 1
    SDL_Rect glyph_rects[256];  // by byte: the glyph's place in font_surface, w its width in pixels
    uint8_t font_height;        // pixels: the font's height, also the distance between lines
    uint8_t page_step;          // pixels of one page command: whole lines of the text area
    SDL_Surface* font_surface;  // the font in the screen's format; kept until the end
                                // (install_font)
    uint32_t background_pixel;  // the screen's colour behind the text, in the screen's format
    uint8_t* shifted_font;      // font_surface's pixels one pixel to the right, at its pitch and
                                // its place within a word, for the renderer's copies; in
                                // shifted_font_block (install_shifted_font). Null: none
    uint8_t* shifted_font_block;
    const SDL_Surface* shifted_font_of;  // the surface shifted_font was made from

    // Video and input (app/startup.cpp, through platform/)
    SDL_Surface* screen;     // the page being drawn; the video library owns it
    SDL_Joystick* joystick;  // joystick 0, open so that its events come; null when it failed

    // Device (device/registers.cpp)
    int32_t device_fd;  // the register file's descriptor, or -1 when it would not open. Read
                        // only to map the block; kept, open as long as the mapping, so that
                        // the tests can tell a file that would not open from one that would
                        // not map
    volatile uint16_t* device_regs16;  // the register block by 16-bit register; null: not mapped
    volatile uint32_t* device_regs32;  // the same block by 32-bit register
    void* device_block;  // the mapping behind them, when the state made it (install_device)

    // Renderer (display/renderer.cpp)
    uint32_t back_buffer_y;   // scroll_y of the picture on the page drawn next
    uint32_t front_buffer_y;  // scroll_y of the picture on display
};

extern reader_state reader;

// What the state owns, each put in place by its install, which releases the
// one before, and let go by its release. release_all lets go of everything
// and leaves the record as at the start, but for what the video library
// owns (screen, joystick); the reader itself ends without it.
void install_text(char* block, uint32_t length);
void release_text();
void install_font(SDL_Surface* font);  // and drops the shifted copy of the old one
void install_shifted_font(uint8_t* block, uint8_t* pixels, const SDL_Surface* of);
void release_font();
void install_bookmarks(FILE* file);
void release_bookmarks();  // the file and its folder
void install_device(int fd, void* block, size_t size);
void release_device();
void release_all();
