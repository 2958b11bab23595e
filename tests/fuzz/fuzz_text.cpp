// reader-text's input side on any bytes: the decoding (plain text in any of
// its encodings, HTML, EPUB by its zip), the Project Gutenberg cut and the
// unwrapping. The first byte picks the name (plain text or HTML); a
// failure is the tool's own error, thrown rather than ending the run. The
// result must be lines: no CR, and a LF at the end of any text.
#include "common/fail.h"
#include "text/boilerplate.h"
#include "text/encode.h"
#include "text/input.h"
#include "text/unwrap.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {
struct failed {};
}  // namespace

// fail's way out leaves what libxml2 and minizip hold, as the tool's exit
// would: not a leak of a run that goes on.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const auto e = [] {
        set_fail_action([] { throw failed{}; });
        auto made = std::make_unique<encoder>();
        start_encoder(*made, char_table{});
        return made;
    }();
    if (size == 0)
        return 0;
    const std::string name = data[0] & 1 ? "fuzz.html" : "fuzz.txt";
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        text_input text;
        decode_input(bytes, name, nullptr, text);
        const book_text book = cut_boilerplate(text.utf8);
        std::string out;
        unwrap(book.body, text.marked_up ? unwrap_mode::paragraphs : unwrap_mode::judge, *e,
               [&](std::string_view piece) { out += piece; });
        if (out.find('\r') != std::string::npos || (!out.empty() && out.back() != '\n'))
            abort();
    } catch (const failed&) {
    }
    e->unknown = 0;
    e->first_unknown.clear();
    return 0;
}
