// reader-font: renders a font.bmp strip for the reader from any font file
// that FreeType opens. One glyph for each byte from 33 to 255, as the chosen
// character table maps it; a separator column between glyphs; every colour
// already exact in the reader's 16-bit format, so what is written is what
// shows. font/render.cpp makes the strip; here are the options and files.
//
//   reader-font makes the reader's font.bmp from a TrueType or OpenType font.
//   reader-font [-H height] [-t TABLE] [-f RRGGBB] [-b RRGGBB] [-m] [-p]
//               [-o font.bmp] FONTFILE
//     -H, --height N        strip height = line pitch, 2 to 255 (14)
//     -t, --table NAME      a table of --tables (default cp1252)
//     -f, --foreground HEX  text colour, RRGGBB (000000)
//     -b, --background HEX  background colour, RRGGBB (FFFFFF)
//     -m, --mono            no anti-aliasing
//     -o, --output PATH     the strip to write (font.bmp, or with -p none;
//                           "-": standard output)
//     -p, --print-table     print the pixel size and each byte's glyph width, and
//                           "like B" where an accented letter looks like byte B's
//         --tables          list the tables and what each is for
//     -h, --help            print this and exit
//         --version         print the version and exit
#include "char_tables.h"
#include "common/fail.h"
#include "common/output.h"
#include "common/read_whole.h"
#include "common/streams.h"
#include "font/render.h"

#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <getopt.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The most of a font file read: far beyond the largest fonts (collections
// of CJK faces, tens of MB), and a bound on a sparse file that says it
// holds terabytes.
constexpr size_t MOST_FONT = size_t(256) << 20;

// The header's usage, for --help and after a bad option.
const char* const USAGE =
    "  reader-font makes the reader's font.bmp from a TrueType or OpenType font.\n"
    "  reader-font [-H height] [-t TABLE] [-f RRGGBB] [-b RRGGBB] [-m] [-p]\n"
    "              [-o font.bmp] FONTFILE\n"
    "    -H, --height N        strip height = line pitch, 2 to 255 (14)\n"
    "    -t, --table NAME      a table of --tables (default cp1252)\n"
    "    -f, --foreground HEX  text colour, RRGGBB (000000)\n"
    "    -b, --background HEX  background colour, RRGGBB (FFFFFF)\n"
    "    -m, --mono            no anti-aliasing\n"
    "    -o, --output PATH     the strip to write (font.bmp, or with -p none;\n"
    "                          \"-\": standard output)\n"
    "    -p, --print-table     print the pixel size and each byte's glyph width, and\n"
    "                          \"like B\" where an accented letter looks like byte B's\n"
    "        --tables          list the tables and what each is for\n"
    "    -h, --help            print this and exit\n"
    "        --version         print the version and exit\n";

struct options {
    int height = 14;
    const char* table = "cp1252";
    rgb foreground = {0, 0, 0};
    rgb background = {255, 255, 255};
    bool mono = false;
    const char* output = nullptr;  // none: font.bmp, or no strip with -p
    bool print_table = false;
    const char* font = nullptr;
};

rgb parse_colour(const char* text)
{
    // six hexadecimal digits and nothing else: strtoul alone takes "0x1234"
    if (strlen(text) != 6 || strspn(text, "0123456789abcdefABCDEF") != 6)
        fail("colour '%s' is not RRGGBB in hexadecimal", text);
    const unsigned long value = strtoul(text, nullptr, 16);
    return exact({uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)});
}

options parse(int argc, char** argv)
{
    static const option long_options[] = {{"height", required_argument, nullptr, 'H'},
                                          {"table", required_argument, nullptr, 't'},
                                          {"foreground", required_argument, nullptr, 'f'},
                                          {"background", required_argument, nullptr, 'b'},
                                          {"mono", no_argument, nullptr, 'm'},
                                          {"output", required_argument, nullptr, 'o'},
                                          {"print-table", no_argument, nullptr, 'p'},
                                          {"tables", no_argument, nullptr, 'T'},
                                          {"help", no_argument, nullptr, 'h'},
                                          {"version", no_argument, nullptr, 'V'},
                                          {nullptr, 0, nullptr, 0}};
    if (argc < 2)
        no_arguments(USAGE);
    options o;
    opterr = 0;  // bad_option says it
    for (int c; (c = getopt_long(argc, argv, ":H:t:f:b:mo:ph", long_options, nullptr)) != -1;) {
        switch (c) {
            case 'H': {
                char* end;
                const long h = strtol(optarg, &end, 10);
                if (*optarg == '\0' || *end || h < 2 || h > 255)
                    fail("height '%s' is not a number from 2 to 255", optarg);
                o.height = int(h);
                break;
            }
            case 't': o.table = optarg; break;
            case 'f': o.foreground = parse_colour(optarg); break;
            case 'b': o.background = parse_colour(optarg); break;
            case 'm': o.mono = true; break;
            case 'o': o.output = optarg; break;
            case 'p': o.print_table = true; break;
            case 'T': list_char_tables();
            case 'h': show_usage(USAGE);
            case 'V': show_version();
            default: bad_option(c, argv, USAGE);
        }
    }
    if (optind + 1 != argc)
        fail("name one font file");
    if (o.print_table && o.output &&
        (strcmp(o.output, "-") == 0 || strcmp(o.output, "/dev/stdout") == 0))
        fail("-p and -o %s would both write to the standard output", o.output);
    // the table alone writes no strip: run in the program's folder, a
    // font.bmp made by the way would replace the reader's own
    if (!o.output && !o.print_table)
        o.output = "font.bmp";
    o.font = argv[optind];
    return o;
}

// The strip as the bytes of a BMP file.
std::string bmp_file(const font_strip& strip, const std::string& name)
{
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceFrom(const_cast<uint8_t*>(strip.pixels.data()), strip.width,
                                 strip.height, 24, strip.pitch, 0xFF0000, 0x00FF00, 0x0000FF, 0);
    if (!surface)
        fail("out of memory");
    // made in memory: its size is known (the headers, then rows padded to
    // four bytes)
    std::string bmp(54 + size_t(strip.pitch) * size_t(strip.height) + 1024, '\0');
    SDL_RWops* memory = SDL_RWFromMem(bmp.data(), int(bmp.size()));
    if (!memory || SDL_SaveBMP_RW(surface, memory, 0) != 0)
        fail("cannot make %s: %s", name.c_str(), SDL_GetError());
    bmp.resize(size_t(SDL_RWtell(memory)));
    SDL_RWclose(memory);
    SDL_FreeSurface(surface);
    return bmp;
}

}  // namespace

int main(int argc, char** argv)
{
    open_standard_streams();
    options o = parse(argc, argv);
    const std::vector<FT_ULong> map = strip_characters(o.table);
    std::vector<output> out;
    if (o.output)
        out.push_back(open_output(o.output));

    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library))
        fail("cannot start FreeType");
    struct stat st;
    if (stat(o.font, &st) != 0)
        fail("cannot read %s: %s", o.font, strerror(errno));
    if (!S_ISREG(st.st_mode))  // a FIFO would hold the run, a device never end
        fail("cannot read %s: a font is a regular file", o.font);
    // read, where FreeType would map it: a mapped font cut short while the
    // run reads it faults (SIGBUS)
    const int fd = open(o.font, O_RDONLY);
    if (fd == -1)
        fail("cannot read %s: %s", o.font, strerror(errno));
    whole_file font;
    if (!read_whole(fd, o.font, MOST_FONT, font))
        fail("cannot read %s: more than %zu MiB, far more than any font holds", o.font,
             MOST_FONT >> 20);
    close(fd);
    if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(font.data), FT_Long(font.size),
                           0, &face))
        fail("cannot read a font from %s", o.font);
    const font_strip strip = render_strip(
        library, face, map, {o.height, o.foreground, o.background, o.mono}, o.font, o.table);
    if (o.output)
        put(out[0], bmp_file(strip, o.output));

    // the table before the strip is put in place: a failure leaves neither
    if (o.print_table) {
        printf("size %d\n", strip.size);
        for (int byte = FIRST_BYTE; byte <= LAST_BYTE; byte++) {
            printf("%d %d", byte, strip.widths[size_t(byte - FIRST_BYTE)]);
            if (const int other = strip.alike[size_t(byte - FIRST_BYTE)])
                printf(" like %d", other);
            printf("\n");
        }
        if (fflush(stdout) != 0 || ferror(stdout))
            fail("cannot write the table to the standard output: %s", strerror(errno));
    }
    commit_outputs(out);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return 0;
}
