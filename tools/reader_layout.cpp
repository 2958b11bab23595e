// reader-layout: breaks one file into lines once, with the font of a program
// folder, and prints the line count. It is what the benchmarks count
// instructions of: callgrind runs it on this machine, qemu-arm the ARM build.
//
//   reader-layout PROGRAM_DIR FILE
#include "display/font.h"
#include "display/layout.h"
#include "platform/platform.h"
#include "state/reader_state.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: reader-layout PROGRAM_DIR FILE\n");
        return 1;
    }
    FILE* in = fopen(argv[2], "rb");
    if (!in || fseek(in, 0, SEEK_END) != 0) {
        fprintf(stderr, "reader-layout: cannot read %s\n", argv[2]);
        return 1;
    }
    const long size = ftell(in);
    rewind(in);
    char* block = static_cast<char*>(malloc(size_t(size) + 1));
    if (size < 0 || size >= long(LINE_TABLE_CAPACITY) * 256 || !block ||
        fread(block, 1, size_t(size), in) != size_t(size)) {
        fprintf(stderr, "reader-layout: cannot read %s\n", argv[2]);
        return 1;
    }
    fclose(in);
    install_text(block, uint32_t(size));

    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0 || !(reader.screen = video_set_mode()) ||
        chdir(argv[1]) != 0) {
        fprintf(stderr, "reader-layout: no video, or no folder %s\n", argv[1]);
        return 1;
    }
    load_font();
    break_lines();
    printf("%u lines\n", reader.line_count);
    return 0;
}
