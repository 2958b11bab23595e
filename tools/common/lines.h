// A text's lines one at a time, whether they end in LF or CR LF.
#pragma once

#include <cstddef>
#include <string_view>

struct text_line {
    std::string_view bytes;  // without the LF, and without a CR before it
    size_t next;             // where the next line starts; the text's size after the last
};

// The line that starts at offset at, which is within text.
inline text_line line_at(std::string_view text, size_t at)
{
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos)
        end = text.size();
    std::string_view line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return {line, end < text.size() ? end + 1 : text.size()};
}
