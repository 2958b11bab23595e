// The rules that every line table keeps and the other parts rely on:
// lines in order without overlap, the skipped bytes, paragraph ends, the
// width of every line and the justification it records.
#pragma once

#include "state/reader_state.h"

#include <string>

// The first rule that reader.line_table breaks for text, or "".
std::string check_table(const std::string& text);
