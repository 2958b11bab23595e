// reader-bench: the reader's costs on this machine beside what bounds them.
// Layout throughput on four texts of 3 to 20 MB, a plain read of the same
// bytes and `fold -s -w 53` over the same files; instructions per byte here
// and on the handheld's ARM; opening a 20 MB text; peak memory of the whole
// process; drawing; listing a large folder.
//
//   reader-bench FONT_DIR [benchmark options]
//
// The ARM count needs READER_ARM_LAYOUT, the ARM build of reader-layout, and
// READER_ARM_LIBS, the library folders qemu-arm finds its SDL in.
#include "display/font.h"
#include "display/layout.h"
#include "display/renderer.h"
#include "display/view.h"
#include "documents/browser.h"
#include "documents/document.h"
#include "platform/platform.h"
#include "state/reader_state.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <sched.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

extern char** environ;

// --- What the renderer asks of SDL, counted ------------------------------
// The benchmark binary's own definitions come first for the reader's calls;
// they count and hand on to SDL's.
namespace {
uint64_t glyph_copies, pixels_copied, pixels_filled;
}

extern "C" int SDL_UpperBlit(SDL_Surface* src, SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect)
{
    using blit = int (*)(SDL_Surface*, SDL_Rect*, SDL_Surface*, SDL_Rect*);
    static const blit real = reinterpret_cast<blit>(dlsym(RTLD_NEXT, "SDL_UpperBlit"));
    const int result = real(src, srcrect, dst, dstrect);
    if (src == reader.font_surface)
        glyph_copies++;
    else if (dstrect)
        pixels_copied += uint64_t(dstrect->w) * dstrect->h;
    return result;
}

extern "C" int SDL_FillRect(SDL_Surface* dst, SDL_Rect* rect, Uint32 color)
{
    using fill = int (*)(SDL_Surface*, SDL_Rect*, Uint32);
    static const fill real = reinterpret_cast<fill>(dlsym(RTLD_NEXT, "SDL_FillRect"));
    if (rect)
        pixels_filled += uint64_t(rect->w) * rect->h;
    return real(dst, rect, color);
}

namespace {

std::string work_dir, font_dir, reader_binary;

struct text_file {
    const char* name;
    std::string path;
    std::string bytes;
};
std::vector<text_file> texts;

std::string read_all(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

void write_all(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Real prose: the licence texts of this system, over and over.
std::string prose(size_t size)
{
    std::string one;
    for (const auto& e : std::filesystem::directory_iterator("/usr/share/common-licenses"))
        if (e.is_regular_file())
            one += read_all(e.path());
    // Joined into paragraphs, as a book's are: a newline within a
    // paragraph becomes a space.
    for (size_t k = 1; k + 1 < one.size(); k++)
        if (one[k] == '\n' && one[k - 1] != '\n' && one[k + 1] != '\n')
            one[k] = ' ';
    std::string all;
    while (all.size() + one.size() <= size)
        all += one;
    return all + one.substr(0, size - all.size());
}

// The same paragraphs with every word drawn at random from the prose's own
// words, so that nothing repeats: a branch predictor learns where the
// repeated licences' lines end, but not these. The handheld has none.
std::string shuffled(const std::string& prose)
{
    std::vector<std::string_view> words;
    for (size_t k = 0; k < prose.size();) {
        const size_t end = std::min(prose.find_first_of(" \n", k), prose.size());
        if (end > k)
            words.push_back(std::string_view(prose).substr(k, end - k));
        k = end + 1;
    }
    std::mt19937 draw(1);  // its output is fixed by the standard
    std::string all;
    all.reserve(prose.size() + 64);
    // Round the paragraphs again should the words drawn come out short.
    for (size_t k = 0; all.size() < prose.size(); k = (k + 1) % prose.size()) {
        const char c = prose[k], before = k ? prose[k - 1] : ' ';
        if (c == ' ' || c == '\n')
            all += c;
        else if (before == ' ' || before == '\n')
            all += words[draw() % words.size()];
    }
    all.resize(prose.size());
    return all;
}

std::string no_spaces(size_t size)
{
    std::string all(size, 'a');
    for (size_t k = 0; k < size; k++)
        all[k] = char('a' + k % 26);
    return all;
}

// Six lines to 37 bytes: 3 MiB makes 510,000 lines, within the line table,
// so that every byte is laid out.
std::string short_lines(size_t size)
{
    static const char* words[] = {"yes", "no", "maybe", "a short line", "ok", "the end"};
    std::string all;
    for (size_t k = 0; all.size() < size; k++)
        all += std::string(words[k % 6]) + "\n";
    return all.substr(0, size);
}

void use_text(const std::string& bytes)
{
    free(reader.text_buffer);
    reader.text_buffer = static_cast<char*>(malloc(bytes.size() + 1));
    memcpy(reader.text_buffer, bytes.data(), bytes.size() + 1);
    reader.text_length = uint32_t(bytes.size());
}

void start_reader_state()
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("READER_SCALE", "1", 1);
    SDL_Init(SDL_INIT_VIDEO);
    reader.screen = video_set_mode();
    const int here = open(".", O_RDONLY | O_DIRECTORY);
    if (chdir(font_dir.c_str()) != 0) {
        fprintf(stderr, "reader-bench: no folder %s\n", font_dir.c_str());
        exit(1);
    }
    load_font();
    if (fchdir(here) != 0)
        exit(1);
    close(here);
}

// --- Layout and its bounds ----------------------------------------------

void BM_break_lines(benchmark::State& state)
{
    const text_file& t = texts[size_t(state.range(0))];
    use_text(t.bytes);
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

int run_and_wait(const std::vector<std::string>& args, const char* out = "/dev/null")
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t child;
    if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        return -1;
    posix_spawn_file_actions_destroy(&actions);
    int status;
    waitpid(child, &status, 0);
    return status;
}

// A common peer: coreutils' fold, wrapping at spaces to about a line's
// width, as a whole process.
void BM_fold_s_w53(benchmark::State& state)
{
    const text_file& t = texts[size_t(state.range(0))];
    for (auto _ : state)
        run_and_wait({"fold", "-s", "-w", "53", t.path});
    state.SetLabel(t.name);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(t.bytes.size()));
}

// Instructions per byte of break_lines, counted by callgrind running
// reader-layout, which sits beside this program.
void BM_break_lines_instructions(benchmark::State& state)
{
    const text_file& t = texts[size_t(state.range(0))];
    const std::string out = work_dir + "/callgrind.out";
    const std::string layout = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "reader-layout";
    double per_byte = 0;
    for (auto _ : state) {
        run_and_wait({"valgrind", "--tool=callgrind", "--callgrind-out-file=" + out,
                      "--toggle-collect=break_lines*", layout, font_dir, t.path});
        std::istringstream in(read_all(out));
        for (std::string line; std::getline(in, line);)
            if (line.rfind("totals:", 0) == 0 || line.rfind("summary:", 0) == 0)
                per_byte = std::stod(line.substr(line.find(':') + 1)) / double(t.bytes.size());
    }
    state.SetLabel(t.name);
    state.counters["instr/byte"] = per_byte;
}

// The same on the handheld's ARM: qemu-arm runs the ARM build of
// reader-layout and logs, for break_lines alone, each block of code it
// translates (so its length) and each time a block runs. The log takes a
// line for every block run, so this counts over the first 2 MiB of the text
// (the prose repeats every 240 KB, the shuffled prose is alike throughout,
// the other two repeat every few dozen bytes).
void BM_break_lines_arm_instructions(benchmark::State& state)
{
    const text_file& t = texts[size_t(state.range(0))];
    const std::string part = work_dir + "/arm-part.txt";
    const size_t part_size = std::min(t.bytes.size(), size_t{2} << 20);
    write_all(part, t.bytes.substr(0, part_size));
    const char* binary = getenv("READER_ARM_LAYOUT");
    const char* libs = getenv("READER_ARM_LIBS");
    if (!binary || !libs) {
        state.SkipWithError("no ARM build: READER_ARM_LAYOUT and READER_ARM_LIBS are not set");
        return;
    }
    // reader-layout is linked at a fixed address, so nm tells where break_lines lies
    const std::string symbols = work_dir + "/symbols.txt";
    run_and_wait({"arm-linux-gnueabi-nm", "-S", binary}, symbols.c_str());
    std::string range;
    std::istringstream listing(read_all(symbols));
    for (std::string line; std::getline(listing, line);) {
        std::istringstream fields(line);
        std::string address, size, type, name;
        if (fields >> address >> size >> type >> name && name == "_Z11break_linesv")
            range = "0x" + address + "+0x" + size;
    }
    if (range.empty()) {
        state.SkipWithError("no break_lines in the ARM build");
        return;
    }
    uint64_t executed = 0;
    for (auto _ : state) {
        int log[2];
        if (pipe(log) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, log[1], 2);
        posix_spawn_file_actions_addclose(&actions, log[0]);
        const std::string lib_path = std::string("LD_LIBRARY_PATH=") + libs;
        std::vector<std::string> args = {"qemu-arm", "-L", "/usr/arm-linux-gnueabi", "-E", lib_path,
                                         "-d", "in_asm,exec,nochain", "-dfilter", range, "-D", "/dev/stderr",
                                         binary, font_dir, part};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t child;
        const bool started = posix_spawnp(&child, "qemu-arm", &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(log[1]);
        // "IN:" opens a translated block, "0x<address>:" is one of its
        // instructions, "Trace ... [..../<address>/..." is one run of the
        // block that starts there.
        std::unordered_map<uint32_t, uint32_t> length;
        uint32_t block = 0;
        bool opened = false;
        FILE* in = fdopen(log[0], "r");
        char* line = nullptr;
        size_t capacity = 0;
        while (getline(&line, &capacity, in) > 0) {
            if (!strncmp(line, "IN:", 3)) {
                opened = false;
            } else if (!strncmp(line, "0x", 2)) {
                const uint32_t address = uint32_t(strtoul(line + 2, nullptr, 16));
                if (!opened)
                    block = address, length[block] = 0, opened = true;
                length[block]++;
            } else if (!strncmp(line, "Trace", 5)) {
                const char* slash = strchr(line, '/');
                if (slash)
                    executed += length[uint32_t(strtoul(slash + 1, nullptr, 16))];
            }
        }
        free(line);
        fclose(in);
        if (started)
            waitpid(child, nullptr, 0);
    }
    state.SetLabel(t.name);
    state.counters["instr/byte"] = double(executed) / double(state.iterations()) / double(part_size);
}

// --- Opening, and the memory of the whole process -----------------------

void BM_open_document(benchmark::State& state)
{
    const text_file& t = texts[0];
    for (auto _ : state)
        open_document(t.path.c_str());
    state.SetLabel(std::string(t.name) + " to its first drawn page");
}

// Peak resident memory of the reader showing a file, from its start until
// it waits idle for input.
double peak_rss_mib(const std::string& file)
{
    const std::string regs = work_dir + "/registers";
    write_all(regs, std::string(65536, '\0'));
    pid_t child = fork();
    if (child == 0) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("READER_REGISTERS", regs.c_str(), 1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl(reader_binary.c_str(), reader_binary.c_str(), file.c_str(), nullptr);
        _exit(127);
    }
    // idle: the clock is slow and the process uses no more CPU time
    const int fd = open(regs.c_str(), O_RDONLY);
    auto* block = static_cast<volatile uint16_t*>(mmap(nullptr, 65536, PROT_READ, MAP_SHARED, fd, 0));
    close(fd);
    long last = -1;
    for (int stable = 0; stable < 3;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::istringstream stat(read_all("/proc/" + std::to_string(child) + "/stat"));
        std::string field;
        long ticks = 0;
        for (int k = 1; k <= 15 && stat >> field; k++)
            if (k == 14 || k == 15)
                ticks += std::stol(field);
        stable = block[0x910 / 2] == 0x6503 && ticks == last ? stable + 1 : 0;
        last = ticks;
    }
    munmap(const_cast<uint16_t*>(block), 65536);
    // the high-water mark of the process since its exec
    std::istringstream status(read_all("/proc/" + std::to_string(child) + "/status"));
    double kib = 0;
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            kib = std::stod(line.substr(6));
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    return kib / 1024;
}

void BM_peak_memory(benchmark::State& state)
{
    const std::string empty = work_dir + "/empty.txt";
    write_all(empty, "");
    double with_text = 0, without = 0;
    for (auto _ : state) {
        with_text = peak_rss_mib(texts[0].path);
        without = peak_rss_mib(empty);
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
    state.counters["glyphs"] = double(glyph_copies) / n;
    state.counters["px_filled"] = double(pixels_filled) / n;
    state.counters["px_moved"] = double(pixels_copied) / n;
}

void prepare_drawing()
{
    use_text(texts[0].bytes);
    reader.scroll_y = 0;
    layout_text();
    glyph_copies = pixels_copied = pixels_filled = 0;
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
            write_all(dir + "/book" + std::to_string(k) + ".txt", "");
        for (int k = 0; k < 1000; k++)
            mkdir((dir + "/shelf" + std::to_string(k)).c_str(), 0755);
    }
    const int here = open(".", O_RDONLY | O_DIRECTORY);
    if (chdir(dir.c_str()) != 0)
        return;
    for (auto _ : state)
        list_directory();
    if (fchdir(here) != 0)
        exit(1);
    close(here);
    state.SetLabel("10,000 .txt files and 1,000 folders");
}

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
    work_dir = mkdtemp(name);

    const std::string licences = prose(20 << 20);
    texts = {{"prose 20 MB", work_dir + "/prose.txt", licences},
             {"no spaces 20 MB", work_dir + "/nospace.txt", no_spaces(20 << 20)},
             {"short lines 3 MB", work_dir + "/short.txt", short_lines(3 << 20)},
             {"shuffled prose 20 MB", work_dir + "/shuffled.txt", shuffled(licences)}};
    for (const text_file& t : texts)
        write_all(t.path, t.bytes);
    start_reader_state();

    benchmark::Initialize(&argc, argv);
    const auto ms = benchmark::kMillisecond, us = benchmark::kMicrosecond;
    for (int k = 0; k < int(texts.size()); k++) {
        benchmark::RegisterBenchmark("break_lines", BM_break_lines)->Arg(k)->Unit(ms);
        benchmark::RegisterBenchmark("read_bytes_once", BM_read_bytes_once)->Arg(k)->Unit(ms);
        benchmark::RegisterBenchmark("fold_-s_-w53", BM_fold_s_w53)->Arg(k)->Unit(ms)->Iterations(3)
            ->UseRealTime();
        benchmark::RegisterBenchmark("break_lines_callgrind", BM_break_lines_instructions)
            ->Arg(k)->Unit(ms)->Iterations(1);
        benchmark::RegisterBenchmark("break_lines_arm_qemu", BM_break_lines_arm_instructions)
            ->Arg(k)->Unit(ms)->Iterations(1)->UseRealTime();
    }
    benchmark::RegisterBenchmark("open_document", BM_open_document)->Unit(ms);
    benchmark::RegisterBenchmark("peak_memory", BM_peak_memory)->Unit(ms)->Iterations(1)->UseRealTime();
    benchmark::RegisterBenchmark("draw_full", BM_draw_full)->Unit(us);
    benchmark::RegisterBenchmark("draw_line_scroll", BM_draw_line_scroll)->Unit(us);
    benchmark::RegisterBenchmark("draw_page_scroll", BM_draw_page_scroll)->Unit(us);
    benchmark::RegisterBenchmark("draw_nothing", BM_draw_nothing)->Unit(us);
    benchmark::RegisterBenchmark("list_directory", BM_list_directory)->Unit(ms);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(work_dir);
    return 0;
}
