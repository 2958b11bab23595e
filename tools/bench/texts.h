// The texts the benchmarks lay out: real prose, the same prose with its
// words shuffled, a text without a space and one of short lines.
#pragma once

#include <cstddef>
#include <string>

// This system's licence texts joined into paragraphs, over and over.
std::string prose(size_t size);

// The same paragraphs with every word drawn at random from their words.
std::string shuffled(const std::string& prose);

std::string no_spaces(size_t size);

// Six short lines over and over: 3 MiB stays within the line table.
std::string short_lines(size_t size);

// The prose as a plain-text book people have: hard-wrapped at 70 columns
// with CR LF, a UTF-8 byte-order mark, curly quotes and accented letters;
// for reader-text.
std::string raw_book(const std::string& prose);
