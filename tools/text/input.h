// Step 1 and 2 of reader-text: the bytes of an input, whatever their
// encoding, as UTF-8 without a byte-order mark, whose lines end in LF or
// CR LF (the line reading drops a CR before LF; a lone CR becomes LF here).
#pragma once

#include "common/read_whole.h"

#include <ctime>
#include <string>
#include <string_view>
#include <sys/types.h>

// The whole of an input: a regular file mapped, for a large book is read
// fastest so and never copied (read into fresh memory, 16 MB cost 90 ms
// more here); anything else read. A mapped file cut short while the run
// reads it faults: that fault ends the run as a clean error, and
// check_unchanged at the end tells a file rewritten meanwhile.
struct input_bytes {
    std::string_view bytes;
    whole_file read;      // the bytes of what could not be mapped
    void* map = nullptr;  // the mapping, unmapped at the end
    int fd = -1;          // the mapped file, open for the check at the end
    off_t size = 0;       // its size and time of change when it was mapped
    timespec changed = {};
    input_bytes() = default;
    input_bytes(const input_bytes&) = delete;
    ~input_bytes();
};

// The whole of path, or of standard input for "-"; encoding is -f's, for
// a text that holds NUL bytes by its encoding (UTF-16 without a mark).
void read_input(const std::string& path, const char* encoding, input_bytes& in);

// Fails when a mapped input is no longer as it was when mapped (cut short,
// rewritten): what was read of it may be a mix of two files.
void check_unchanged(const input_bytes& in, const std::string& path);

struct text_input {
    std::string made;       // the text when it had to be made: converted, or from markup
    std::string_view utf8;  // the text: made, or the input's own bytes
    bool marked_up;         // from HTML or EPUB: its lines are paragraphs already
};

// The text of an input named name: an EPUB's spine, an HTML document's
// text, or plain text in the encoding its bytes show (encoding, -f, when
// they show none).
void decode_input(std::string_view bytes, const std::string& name, const char* encoding,
                  text_input& text);

// The encoding a byte-order mark at the start of bytes names, and the
// mark's length in *length; null for none.
const char* marked_encoding(std::string_view bytes, size_t* length);

// in, which is in encoding, as UTF-8 by ICU: what it cannot convert is
// U+FFFD. name is the input's, for a message.
std::string to_utf8(std::string_view in, const char* encoding, const std::string& name);

// Whether ICU knows the encoding.
bool known_encoding(const char* encoding);
