// reader-bench: the reader's costs on this machine beside what bounds them.
// Layout throughput on four texts of 3 to 20 MB, a plain read of the same
// bytes and `fold -s -w 53` over the same files; instructions per byte here
// and on the handheld's ARM, and of the whole layout process on 10 MB of
// prose; opening a 20 MB text; peak memory of the whole process; drawing;
// listing a large folder; reader-text on a raw 20 MB book beside iconv, and
// its peak memory.
//
//   reader-bench PROGRAM_DIR [benchmark options]
//
// The ARM count needs READER_ARM_LAYOUT, the ARM build of reader-layout, and
// READER_ARM_LIBS, the library folders qemu-arm finds its SDL in. Whatever
// cannot be measured (a peer or counter that fails) is reported as an error
// and makes the exit status 1; it never shows as a figure.
#include "bench/arm_count.h"
#include "bench/processes.h"
#include "bench/texts.h"
#include "common/fail.h"
#include "display/font.h"
#include "display/layout.h"
#include "display/metrics.h"
#include "display/renderer.h"
#include "display/view.h"
#include "documents/browser.h"
#include "documents/document.h"
#include "harness/harness.h"
#include "platform/platform.h"
#include "state/reader_state.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

// --- The renderer's pixel work, counted -----------------------------------
// The link wraps the renderer's calls of its two pixel steps (--wrap in
// tools/CMakeLists.txt): these count, clipped to the page as the steps clip,
// and hand on to the real ones. (Glyphs are not counted: on a PC the
// renderer copies them itself.)
namespace {
uint64_t pixels_copied, pixels_filled;
}

extern "C" void __real__Z12move_pictureP11SDL_Surfacei(SDL_Surface* screen, int dy);
extern "C" void __real__Z9fill_bandP11SDL_Surfaceiij(SDL_Surface* screen, int first, int count,
                                                     uint32_t pixel);

extern "C" void __wrap__Z12move_pictureP11SDL_Surfacei(SDL_Surface* screen, int dy)
{
    const int rows = SCREEN_HEIGHT - std::abs(dy);
    if (rows > 0)
        pixels_copied += uint64_t(rows) * SCREEN_WIDTH;
    __real__Z12move_pictureP11SDL_Surfacei(screen, dy);
}

extern "C" void __wrap__Z9fill_bandP11SDL_Surfaceiij(SDL_Surface* screen, int first, int count,
                                                     uint32_t pixel)
{
    const int top = std::max(first, 0), bottom = std::min(first + count, int(SCREEN_HEIGHT));
    if (bottom > top)
        pixels_filled += uint64_t(bottom - top) * SCREEN_WIDTH;
    __real__Z9fill_bandP11SDL_Surfaceiij(screen, first, count, pixel);
}

namespace {

std::string work_dir, font_dir, reader_binary;

struct text_file {
    const char* name;
    std::string path;
    std::string bytes;
};
std::vector<text_file> texts;
text_file book;  // for reader-text

// load_font ends the process quietly without a font: make sure there is one.
void start_reader_state()
{
    start_dummy_video();
    if (access((font_dir + "/font.bmp").c_str(), R_OK) != 0)
        fail("no font.bmp in %s", font_dir.c_str());
    const int here = open(".", O_RDONLY | O_DIRECTORY);
    if (here == -1 || chdir(font_dir.c_str()) != 0)
        fail("cannot enter %s", font_dir.c_str());
    load_font();
    if (fchdir(here) != 0)
        fail("cannot return from %s", font_dir.c_str());
    close(here);
}

// --- Layout and its bounds ----------------------------------------------

void BM_break_lines(benchmark::State& state)
{
    const text_file& t = texts[size_t(state.range(0))];
    set_text(t.bytes);
    for (auto _ : state) {
        break_lines();
        benchmark::DoNotOptimize(reader.line_count);
    }
    state.SetLabel(std::string(t.name) + ", " + std::to_string(reader.line_count) + " lines");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(t.bytes.size()));
}

// Reading every byte once: no layout can be faster.
void BM_read_bytes_once(benchmark::State& state)
{
    const text_file& t = texts[size_t(state.range(0))];
    for (auto _ : state) {
        uint64_t sum = 0;
        for (char c : t.bytes)
            sum += uint8_t(c);
        benchmark::DoNotOptimize(sum);
    }
    state.SetLabel(t.name);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(t.bytes.size()));
}

// A common peer: coreutils' fold, wrapping at spaces to about a line's
// width, as a whole process.
void BM_fold_s_w53(benchmark::State& state)
{
    const text_file& t = texts[size_t(state.range(0))];
    for (auto _ : state)
        if (!run_quietly({"fold", "-s", "-w", "53", t.path})) {
            state.SkipWithError("fold did not run to a clean end");
            break;
        }
    state.SetLabel(t.name);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(t.bytes.size()));
}

// The instructions callgrind counts in reader-layout, which sits beside this
// program, laying out the file at path: in break_lines alone, or in the
// whole process; -1 when it did not run to a clean end.
double callgrind_instructions(const std::string& path, bool break_lines_only)
{
    const std::string out = work_dir + "/callgrind.out";
    const std::string layout =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / "reader-layout";
    unlink(out.c_str());
    std::vector<std::string> command = {"valgrind", "--tool=callgrind",
                                        "--callgrind-out-file=" + out};
    if (break_lines_only)
        command.push_back("--toggle-collect=break_lines*");
    command.insert(command.end(), {layout, font_dir, path});
    if (!run_quietly(command))
        return -1;
    double counted = 0;
    std::istringstream in(read_file(out));
    for (std::string line; std::getline(in, line);)
        if (line.rfind("totals:", 0) == 0 || line.rfind("summary:", 0) == 0)
            counted = std::stod(line.substr(line.find(':') + 1));
    return counted;
}

// Instructions per byte of break_lines, counted by callgrind.
void BM_break_lines_instructions(benchmark::State& state)
{
    const text_file& t = texts[size_t(state.range(0))];
    double per_byte = -1;
    for (auto _ : state) {
        const double counted = callgrind_instructions(t.path, true);
        if (counted < 0) {
            state.SkipWithError("callgrind did not run reader-layout to a clean end");
            break;
        }
        per_byte = counted / double(t.bytes.size());
        if (per_byte <= 0) {
            state.SkipWithError("callgrind counted nothing in break_lines");
            break;
        }
    }
    state.SetLabel(t.name);
    state.counters["instr/byte"] = per_byte;
}

// A text laid out from the start of a process: reader-layout as a whole
// (the dynamic linker, SDL's start, the font and break_lines) over 10 MiB
// of the prose, held to its goal, with break_lines alone beside it. Like
// every child of this program it runs with READER_SCALE=1.
void BM_layout_process_instructions(benchmark::State& state)
{
    const std::string path = work_dir + "/prose-10.txt";
    const size_t size = size_t{10} << 20;
    write_file(path, texts[0].bytes.substr(0, size));
    double whole = -1, layout = -1;
    for (auto _ : state) {
        whole = callgrind_instructions(path, false) / double(size);
        layout = callgrind_instructions(path, true) / double(size);
        if (whole <= 0 || layout <= 0) {  // (the count's -1 included)
            state.SkipWithError("callgrind did not run reader-layout to a clean end");
            break;
        }
    }
    constexpr double goal = 6.0;  // instructions a byte, the whole process
    char label[96];
    snprintf(label, sizeof label, "prose 10 MB, whole process, goal ≤ %.1f a byte: %s", goal,
             whole <= goal ? "met" : "MISSED");
    state.SetLabel(label);
    state.counters["instr/byte"] = whole;
    state.counters["break_lines/byte"] = layout;
}

// The same on the handheld's ARM, with qemu-arm running the ARM build of
// reader-layout, over the first 2 MiB of the text (the prose repeats every
// 240 KB, the shuffled prose is alike throughout, the other two repeat
// every few dozen bytes), held to the handheld's goals.
void BM_break_lines_arm_instructions(benchmark::State& state)
{
    const text_file& t = texts[size_t(state.range(0))];
    const char* binary = getenv("READER_ARM_LAYOUT");
    const char* libs = getenv("READER_ARM_LIBS");
    if (!binary || !libs) {
        state.SkipWithError("no ARM build: READER_ARM_LAYOUT and READER_ARM_LIBS are not set");
        return;
    }
    // reader-layout is linked at a fixed address, so nm tells where break_lines lies,
    // and the assembly it calls for the common lines, where the build has it
    std::string range = arm_symbol_range(binary, "break_lines()");
    if (range.empty()) {
        state.SkipWithError("no break_lines() in the ARM build");
        return;
    }
    const std::string assembly = arm_symbol_range(binary, "lay_lines_arm");
    if (!assembly.empty())
        range += "," + assembly;
    const std::string part = work_dir + "/arm-part.txt";
    const size_t part_size = std::min(t.bytes.size(), size_t{2} << 20);
    write_file(part, t.bytes.substr(0, part_size));
    int64_t executed = 0;
    for (auto _ : state) {
        executed = arm_instructions({binary, font_dir, part}, range, libs);
        if (executed <= 0) {
            state.SkipWithError("qemu-arm did not run reader-layout to a clean end");
            break;
        }
    }
    const double per_byte = double(executed) / double(part_size);
    // the handheld's goals, in ARM instructions a byte
    const struct {
        const char* text;
        double most;
    } goals[] = {{"prose 20 MB", 4.5}, {"short lines 3 MB", 8}, {"no spaces 20 MB", 6}};
    std::string label = t.name;
    for (const auto& g : goals) {
        char verdict[64];
        snprintf(verdict, sizeof verdict, ", goal ≤ %g a byte: %s", g.most,
                 per_byte <= g.most ? "met" : "MISSED");
        if (label == g.text)
            label += verdict;
    }
    state.SetLabel(label);
    state.counters["instr/byte"] = per_byte;
}

// --- Opening, and the memory of the whole process -----------------------

void BM_open_document(benchmark::State& state)
{
    const text_file& t = texts[0];
    for (auto _ : state)
        open_document(t.path.c_str());
    state.SetLabel(std::string(t.name) + " to its first drawn page");
}

// reader-text preparing a raw 20 MB book (joining its lines, the whole
// way to Windows-1252 bytes) beside iconv's plain conversion of the same
// file, both as whole processes.
void BM_reader_text(benchmark::State& state)
{
    for (auto _ : state)
        if (!run_quietly({READER_TEXT_TOOL, "-o", work_dir + "/prepared.txt", book.path})) {
            state.SkipWithError("reader-text did not run to a clean end");
            break;
        }
    state.SetLabel(book.name);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(book.bytes.size()));
}

void BM_iconv_translit(benchmark::State& state)
{
    for (auto _ : state)
        if (!run_quietly({"iconv", "-f", "UTF-8", "-t", "CP1252//TRANSLIT", book.path},
                         work_dir + "/iconv.txt")) {
            state.SkipWithError("iconv did not run to a clean end");
            break;
        }
    state.SetLabel(book.name);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(book.bytes.size()));
}

// reader-text's peak memory on the book beside a one-line input (an empty
// one is an error).
void BM_reader_text_memory(benchmark::State& state)
{
    const std::string one_line = work_dir + "/one-line.txt";
    write_file(one_line, "a\n");
    double with_book = -1, without = -1;
    for (auto _ : state) {
        with_book = run_peak_mib({READER_TEXT_TOOL, book.path}, work_dir + "/prepared.txt");
        without = run_peak_mib({READER_TEXT_TOOL, one_line}, work_dir + "/prepared.txt");
        if (with_book <= 0 || without <= 0) {
            state.SkipWithError("reader-text did not run to a clean end");
            break;
        }
    }
    state.SetLabel("reader-text, " + std::string(book.name) + " vs a one-line input");
    state.counters["MiB"] = with_book;
    state.counters["one_line_MiB"] = without;
    state.counters["over_MiB"] = with_book - without;
    state.counters["file_MiB"] = double(book.bytes.size()) / 1048576;
}

void BM_peak_memory(benchmark::State& state)
{
    const std::string empty = work_dir + "/empty.txt";
    write_file(empty, "");
    double with_text = -1, without = -1;
    for (auto _ : state) {
        with_text = reader_peak_mib(reader_binary, texts[0].path, work_dir);
        without = reader_peak_mib(reader_binary, empty, work_dir);
        if (with_text <= 0 || without <= 0) {
            state.SkipWithError("the reader did not come to wait idle for input within a minute");
            break;
        }
    }
    state.SetLabel("reader process, " + std::string(texts[0].name) + " vs an empty file");
    state.counters["MiB"] = with_text;
    state.counters["empty_MiB"] = without;
    state.counters["over_MiB"] = with_text - without;
    state.counters["file_MiB"] = double(texts[0].bytes.size()) / 1048576;
}

// --- Drawing --------------------------------------------------------------

void count_drawing(benchmark::State& state)
{
    const double n = double(state.iterations());
    state.counters["px_filled"] = double(pixels_filled) / n;
    state.counters["px_moved"] = double(pixels_copied) / n;
}

void prepare_drawing()
{
    set_text(texts[0].bytes);
    reader.scroll_y = 0;
    layout_text();
    pixels_copied = pixels_filled = 0;
}

void BM_draw_full(benchmark::State& state)
{
    prepare_drawing();
    for (auto _ : state)
        draw_view(true);
    count_drawing(state);
}

// Steady scrolling by one step, as a held finger would.
void scroll_steps(benchmark::State& state, int32_t step)
{
    prepare_drawing();
    for (auto _ : state) {
        if (reader.scroll_y + uint32_t(step) > scroll_limit())
            reader.scroll_y = 0;
        scroll_by(step);
    }
    count_drawing(state);
}

void BM_draw_line_scroll(benchmark::State& state) { scroll_steps(state, reader.font_height); }
void BM_draw_page_scroll(benchmark::State& state) { scroll_steps(state, reader.page_step); }

void BM_draw_nothing(benchmark::State& state)
{
    prepare_drawing();
    for (auto _ : state)
        draw_view(false);
    count_drawing(state);
}

// --- Listing --------------------------------------------------------------

void BM_list_directory(benchmark::State& state)
{
    const std::string dir = work_dir + "/listing";
    if (mkdir(dir.c_str(), 0755) == 0) {
        for (int k = 0; k < 10000; k++)
            write_file(dir + "/book" + std::to_string(k) + ".txt", "");
        for (int k = 0; k < 1000; k++)
            if (mkdir((dir + "/shelf" + std::to_string(k)).c_str(), 0755) != 0)
                fail("cannot make the folders to list");
    }
    const int here = open(".", O_RDONLY | O_DIRECTORY);
    if (here == -1 || chdir(dir.c_str()) != 0) {
        state.SkipWithError("cannot enter the folder to list");
        return;
    }
    for (auto _ : state)
        list_directory();
    if (fchdir(here) != 0)
        fail("cannot return from the listed folder");
    close(here);
    state.SetLabel("10,000 .txt files and 1,000 folders");
}

// The console's report, and whether any benchmark ended in an error.
struct error_counting_reporter : benchmark::ConsoleReporter {
    int errors = 0;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            errors += run.error_occurred;
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: reader-bench PROGRAM_DIR [benchmark options]\n");
        return 1;
    }
    font_dir = argv[1];
    reader_binary = font_dir + "/reader";
    // Everything, fold and the reader included, runs on the core this starts
    // on: the cores of a shared machine differ, and a child placed on
    // another would be timed on other hardware.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);
    char name[] = "/tmp/reader-bench-XXXXXX";
    if (!mkdtemp(name))
        fail("cannot make a working folder in /tmp");
    work_dir = name;

    const std::string licences = prose(20 << 20);
    texts = {{"prose 20 MB", work_dir + "/prose.txt", licences},
             {"no spaces 20 MB", work_dir + "/nospace.txt", no_spaces(20 << 20)},
             {"short lines 3 MB", work_dir + "/short.txt", short_lines(3 << 20)},
             {"shuffled prose 20 MB", work_dir + "/shuffled.txt", shuffled(licences)}};
    for (const text_file& t : texts)
        write_file(t.path, t.bytes);
    book = {"raw book 20 MB", work_dir + "/book.txt", raw_book(licences)};
    write_file(book.path, book.bytes);
    start_reader_state();

    benchmark::Initialize(&argc, argv);
    const auto ms = benchmark::kMillisecond, us = benchmark::kMicrosecond;
    for (int k = 0; k < int(texts.size()); k++) {
        benchmark::RegisterBenchmark("break_lines", BM_break_lines)->Arg(k)->Unit(ms);
        benchmark::RegisterBenchmark("read_bytes_once", BM_read_bytes_once)->Arg(k)->Unit(ms);
        benchmark::RegisterBenchmark("fold_-s_-w53", BM_fold_s_w53)
            ->Arg(k)
            ->Unit(ms)
            ->Iterations(3)
            ->UseRealTime();
        benchmark::RegisterBenchmark("break_lines_callgrind", BM_break_lines_instructions)
            ->Arg(k)
            ->Unit(ms)
            ->Iterations(1);
        benchmark::RegisterBenchmark("break_lines_arm_qemu", BM_break_lines_arm_instructions)
            ->Arg(k)
            ->Unit(ms)
            ->Iterations(1)
            ->UseRealTime();
    }
    benchmark::RegisterBenchmark("reader-layout_callgrind", BM_layout_process_instructions)
        ->Unit(ms)
        ->Iterations(1);
    benchmark::RegisterBenchmark("open_document", BM_open_document)->Unit(ms);
    benchmark::RegisterBenchmark("peak_memory", BM_peak_memory)
        ->Unit(ms)
        ->Iterations(1)
        ->UseRealTime();
    benchmark::RegisterBenchmark("draw_full", BM_draw_full)->Unit(us);
    benchmark::RegisterBenchmark("draw_line_scroll", BM_draw_line_scroll)->Unit(us);
    benchmark::RegisterBenchmark("draw_page_scroll", BM_draw_page_scroll)->Unit(us);
    benchmark::RegisterBenchmark("draw_nothing", BM_draw_nothing)->Unit(us);
    benchmark::RegisterBenchmark("list_directory", BM_list_directory)->Unit(ms);
    benchmark::RegisterBenchmark("reader-text", BM_reader_text)
        ->Unit(ms)
        ->Iterations(5)
        ->UseRealTime();
    benchmark::RegisterBenchmark("iconv_CP1252//TRANSLIT", BM_iconv_translit)
        ->Unit(ms)
        ->Iterations(5)
        ->UseRealTime();
    benchmark::RegisterBenchmark("reader-text_peak_memory", BM_reader_text_memory)
        ->Unit(ms)
        ->Iterations(1)
        ->UseRealTime();
    error_counting_reporter report;
    benchmark::RunSpecifiedBenchmarks(&report);
    benchmark::Shutdown();
    std::filesystem::remove_all(work_dir);
    if (report.errors)
        fprintf(stderr, "reader-bench: %d measurement%s failed; see ERROR above\n", report.errors,
                report.errors == 1 ? "" : "s");
    return report.errors ? 1 : 0;
}
