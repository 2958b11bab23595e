// A plain reference for the line breaking, to hold the layout to.
#pragma once

#include "state/reader_state.h"

#include <vector>

// The line table for reader.text_buffer and the loaded font.
std::vector<line_entry> reference_break_lines();
