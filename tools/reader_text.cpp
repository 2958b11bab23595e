// reader-text: makes the texts people have into texts the reader shows
// well. Reads UTF-8 (with or without a byte-order mark), UTF-16, any
// single-byte encoding ICU knows, HTML and EPUB; drops a Project Gutenberg
// header and licence; joins hard-wrapped lines back into paragraphs; writes
// the bytes of the font's character table, with LF line ends.
//
//   reader-text prepares books (EPUB, HTML, UTF-8, UTF-16, old encodings) for the reader.
//   reader-text [-t TABLE] [-f ENCODING] [-k] [-l] [-o OUTPUT] INPUT
//   reader-text [-t TABLE] [-f ENCODING] [-k] [-l] -d DIR INPUT...
//     -t, --table NAME        a table of --tables (default cp1252), or auto: the one that
//                             keeps the most of the book's letters
//     -f, --encoding NAME     for a text that is neither UTF-8 nor marked (windows-1252)
//     -k, --keep-licence      keep a Project Gutenberg header and licence
//     -l, --lines             keep every line as it is: no joining
//     -o, --output PATH       the text to write ("-": standard output, the default)
//     -d, --directory DIR     write each INPUT as DIR/NAME.txt (DIR must exist)
//         --tables            list the tables and what each is for
//     -h, --help              print this and exit
//         --version           print the version and exit
//   INPUT "-" is standard input.
#include "char_tables.h"
#include "common/ascii.h"
#include "common/fail.h"
#include "common/output.h"
#include "common/streams.h"
#include "common/utf8.h"
#include "text/boilerplate.h"
#include "text/choose_table.h"
#include "text/encode.h"
#include "text/input.h"
#include "text/unwrap.h"

#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <getopt.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The header's usage, for --help and after a bad option.
const char* const USAGE =
    "  reader-text prepares books (EPUB, HTML, UTF-8, UTF-16, old encodings) for the reader.\n"
    "  reader-text [-t TABLE] [-f ENCODING] [-k] [-l] [-o OUTPUT] INPUT\n"
    "  reader-text [-t TABLE] [-f ENCODING] [-k] [-l] -d DIR INPUT...\n"
    "    -t, --table NAME        a table of --tables (default cp1252), or auto: the one that\n"
    "                            keeps the most of the book's letters\n"
    "    -f, --encoding NAME     for a text that is neither UTF-8 nor marked (windows-1252)\n"
    "    -k, --keep-licence      keep a Project Gutenberg header and licence\n"
    "    -l, --lines             keep every line as it is: no joining\n"
    "    -o, --output PATH       the text to write (\"-\": standard output, the default)\n"
    "    -d, --directory DIR     write each INPUT as DIR/NAME.txt (DIR must exist)\n"
    "        --tables            list the tables and what each is for\n"
    "    -h, --help              print this and exit\n"
    "        --version           print the version and exit\n"
    "  INPUT \"-\" is standard input.\n";

struct options {
    const char* table_name = "cp1252";
    char_table table;
    bool automatic = false;  // -t auto: the table is chosen once the inputs are read
    const char* encoding = nullptr;
    bool keep_licence = false;
    bool keep_lines = false;
    const char* output = nullptr;
    const char* directory = nullptr;
    std::vector<std::string> inputs;
};

options parse(int argc, char** argv)
{
    static const option long_options[] = {
        {"table", required_argument, nullptr, 't'},  {"encoding", required_argument, nullptr, 'f'},
        {"keep-licence", no_argument, nullptr, 'k'}, {"lines", no_argument, nullptr, 'l'},
        {"output", required_argument, nullptr, 'o'}, {"directory", required_argument, nullptr, 'd'},
        {"tables", no_argument, nullptr, 'T'},       {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},      {nullptr, 0, nullptr, 0}};
    if (argc < 2)
        no_arguments(USAGE);
    options o;
    opterr = 0;  // bad_option says it
    for (int c; (c = getopt_long(argc, argv, ":t:f:klo:d:h", long_options, nullptr)) != -1;) {
        switch (c) {
            case 't': o.table_name = optarg; break;
            case 'f': o.encoding = optarg; break;
            case 'k': o.keep_licence = true; break;
            case 'l': o.keep_lines = true; break;
            case 'o': o.output = optarg; break;
            case 'd': o.directory = optarg; break;
            case 'T': list_char_tables();
            case 'h': show_usage(USAGE);
            case 'V': show_version();
            default: bad_option(c, argv, USAGE);
        }
    }
    o.automatic = !strcmp(o.table_name, "auto");
    if (!o.automatic && !find_char_table(o.table_name, &o.table))
        fail("unknown table '%s': use %s", o.table_name, char_table_names().c_str());
    if (o.encoding && !known_encoding(o.encoding))
        fail("unknown encoding '%s'", o.encoding);
    for (int k = optind; k < argc; k++)
        o.inputs.push_back(argv[k]);
    if (o.directory && o.output)
        fail("-o and -d do not go together: -d names each output itself");
    if (!o.directory && o.inputs.size() != 1)
        fail("name one input (or use -d DIR for several)");
    if (o.directory && o.inputs.empty())
        fail("name the inputs to write into %s", o.directory);
    return o;
}

// --- One text ----------------------------------------------------------

// What had to become "?" in one input, which the next starts afresh.
void report_unknown(encoder& e, const std::string& input, const options& o)
{
    if (!e.unknown)
        return;
    std::string first;
    for (char32_t c : e.first_unknown) {
        char code[16];
        snprintf(code, sizeof code, "U+%04X ", unsigned(c));
        std::string utf8;
        icu::UnicodeString(UChar32(c)).toUTF8String(utf8);
        first += (first.empty() ? "" : ", ") + std::string(code) + utf8;
    }
    warn("%s: %llu character%s not in %s became \"?\": %s%s",
         input == "-" ? "standard input" : input.c_str(),
         static_cast<unsigned long long>(e.unknown), e.unknown == 1 ? "" : "s", o.table_name,
         first.c_str(), e.more_unknown ? ", ..." : "");
    e.unknown = 0;
    e.first_unknown.clear();
    e.more_unknown = false;
}

// One input read and decoded: written at once, or, with -t auto, once all
// are read and the table is chosen.
struct decoded_input {
    std::string name;
    input_bytes bytes;
    text_input text;
};

void decode(const std::string& input, const options& o, decoded_input& d)
{
    d.name = input;
    read_input(input, o.encoding, d.bytes);
    decode_input(d.bytes.bytes, input, o.encoding, d.text);
}

void write_text(const decoded_input& d, const options& o, encoder& e, output& out)
{
    const std::string& input = d.name;
    const text_input& text = d.text;
    const book_text book = o.keep_licence ? book_text{"", text.utf8} : cut_boilerplate(text.utf8);
    if (!book.title_lines.empty()) {
        std::string title;
        encode(e, book.title_lines, title);
        put(out, title + '\n');
    }
    const unwrap_mode mode = o.keep_lines     ? unwrap_mode::keep
                             : text.marked_up ? unwrap_mode::paragraphs
                                              : unwrap_mode::judge;
    unwrap(book.body, mode, e, [&](std::string_view piece) { put(out, piece); });
    check_unchanged(d.bytes, input);
    report_unknown(e, input, o);
}

// The inputs -t auto has read, by their place in the list; the others are
// read when they are written, one at a time.
using read_early = std::vector<std::unique_ptr<decoded_input>>;

void convert(size_t k, const options& o, encoder& e, read_early& early, output& out)
{
    if (k < early.size()) {
        write_text(*early[k], o, e, out);
        early[k].reset();
        return;
    }
    decoded_input d;
    decode(o.inputs[k], o, d);
    write_text(d, o, e, out);
}

// -t auto: one table for all the inputs, since a card has one font: the
// one that keeps the most of their letters, named in one line.
void choose_table(options& o, read_early& early)
{
    letter_counts counts;
    for (const std::string& input : o.inputs) {
        early.push_back(std::make_unique<decoded_input>());
        decode(input, o, *early.back());
        count_letters(early.back()->text.utf8, counts);
    }
    uint64_t kept = 0;
    o.table = table_keeping_most(counts, &kept);
    const char_table_info& t = CHAR_TABLES[o.table.index];
    o.table_name = t.name;
    const std::string& what = o.directory ? std::string(o.directory) : o.inputs[0];
    warn("%s: table %s (%s), which keeps %llu of %llu letters beyond ASCII",
         what == "-" ? "standard input" : what.c_str(), t.name, t.languages,
         static_cast<unsigned long long>(kept),
         static_cast<unsigned long long>(counts.beyond_ascii));
}

// --- -d DIR ------------------------------------------------------------

// An input's file name without its folder and extension, in plain ASCII,
// romanised as its text is (names, an encoder of the ascii table), with
// what the card's FAT file system does not take in a name as "_", and
// ".txt". Not in the text's table: the card's FAT code page differs
// between firmwares, an archiver takes no name that is not UTF-8, and the
// reader shows names through its font's table.
std::string output_name(const std::string& input, encoder& names)
{
    std::string name = input.substr(input.rfind('/') + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    if (!valid_utf8(name)) {  // a name from an old system: Windows-1252, as for its text
        std::string converted(name.size() * 3 + 1, '\0');
        UErrorCode error = U_ZERO_ERROR;
        converted.resize(size_t(ucnv_convert("UTF-8", "windows-1252", converted.data(),
                                             int32_t(converted.size()), name.data(),
                                             int32_t(name.size()), &error)));
        name = converted;
    }
    std::string composed;
    icu::UnicodeString::fromUTF8(name).toUTF8String(composed);
    std::string bytes;
    encode(names, composed, bytes);
    for (char& c : bytes)
        if (uint8_t(c) < 32 || strchr("\"*/:<>?\\|", c))
            c = '_';
    return bytes + ".txt";
}

// All the texts, or none: every name is checked before anything is
// written, and every text is complete before the first is renamed into
// place.
void convert_into(const options& o, encoder& e, read_early& early)
{
    // a folder that is not there is a mistyped name as often as not:
    // said, never made
    struct stat st;
    if (stat(o.directory, &st) != 0) {
        if (errno == ENOENT)
            fail("the directory %s does not exist", o.directory);
        fail("cannot use %s: %s", o.directory, strerror(errno));
    }
    if (!S_ISDIR(st.st_mode))
        fail("%s is not a directory", o.directory);
    const auto ascii = std::make_unique<encoder>();
    start_encoder(*ascii, ASCII_TABLE);
    std::vector<std::string> names, keys;
    for (const std::string& input : o.inputs) {
        if (input == "-")
            fail("standard input has no name to give its text in %s: use -o", o.directory);
        names.push_back(output_name(input, *ascii));
        keys.push_back(lower_ascii(names.back()));  // FAT does not tell case apart
        for (size_t k = 0; k + 1 < names.size(); k++)
            if (keys[k] == keys.back())
                fail("%s and %s would both be %s/%s", o.inputs[k].c_str(), input.c_str(),
                     o.directory, names.back().c_str());
    }
    stop_encoder(*ascii);
    std::vector<output> outputs;
    for (size_t k = 0; k < o.inputs.size(); k++) {
        outputs.push_back(open_output(std::string(o.directory) + "/" + names[k]));
        convert(k, o, e, early, outputs.back());
    }
    commit_outputs(outputs);
}

}  // namespace

int main(int argc, char** argv)
{
    open_standard_streams();
    options o = parse(argc, argv);
    read_early early;
    if (o.automatic)
        choose_table(o, early);
    const auto e = std::make_unique<encoder>();
    start_encoder(*e, o.table);
    if (o.directory) {
        convert_into(o, *e, early);
    } else {
        std::vector<output> out = {open_output(o.output ? o.output : "-")};
        convert(0, o, *e, early, out[0]);
        commit_outputs(out);
    }
    stop_encoder(*e);
    return 0;
}
