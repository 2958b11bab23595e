// The reader state: the one global record that every part of the reader
// reads and writes in place. It starts zero-filled and lives as long as the
// process; nothing else holds shared data.
#pragma once

#include <SDL.h>
#include <cstdint>
#include <cstdio>

constexpr int32_t MODE_READING = 1;
constexpr int32_t MODE_BROWSING = 2;
constexpr uint32_t LINE_TABLE_CAPACITY = 524288;

// One display line: a run of bytes of text_buffer and how to justify it.
struct line_entry {
    uint32_t start;   // offset of the line's first byte
    uint8_t length;   // bytes drawn, from start on
    uint8_t gaps;     // spaces and tabs that may be widened
    uint16_t spare;   // pixels to spread over them; 0 ends a paragraph
};

struct reader_state {
    FILE* bookmarks_file;
    char document_name[256];
    char program_dir[256];
    char start_dir[256];
    uint32_t scroll_y;
    uint8_t page_step;
    char* text_buffer;
    uint32_t text_length;
    uint32_t line_count;
    line_entry line_table[LINE_TABLE_CAPACITY];
    uint16_t glyph_end;
    SDL_Rect glyph_rects[256];
    uint8_t font_height;
    SDL_Surface* font_surface;
    uint32_t background_pixel;
    SDL_Joystick* joystick;
    SDL_Surface* screen;
    int32_t reader_mode;
    int32_t device_fd;
    volatile uint16_t* device_regs16;
    volatile uint32_t* device_regs32;
    uint32_t back_buffer_y;
    uint32_t front_buffer_y;
};

extern reader_state reader;

// The largest scroll_y a scroll command leaves: the last line at the top.
inline uint32_t scroll_limit()
{
    return reader.font_height * (reader.line_count - 1);
}
