// reader-device-cost: what the reader's steps cost on the handheld. It runs
// the ARM build of reader-steps (the handheld's own core) under qemu-arm,
// which logs each block of code it translates and each time a block runs;
// the instructions between two calls of step_mark are a step's count, in
// the reader, SDL and the C library alike, and so are the words its store
// instructions write. Counts become milliseconds on the ARM920T at an
// assumed number of cycles per instruction, at 200 MHz for opening a
// document, 50 MHz for the rest, and are held to the steps' goals; beside
// them, the same steps timed on this machine.
//
//   reader-device-cost PREFIX ARM_STEPS PC_STEPS PROGRAM_DIR
//
// PREFIX is qemu's -L folder with its stand-in dev/mem (cmake/arm-prefix
// makes it); run by root, the ARM run is nobody's. Any failure is an
// error, not a figure.
#include "bench/arm_count.h"
#include "bench/processes.h"
#include "bench/texts.h"
#include "common/fail.h"
#include "harness/harness.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The ARM920T from its 16 KB caches: most instructions take one cycle, a
// load used at once two, a taken branch three (there is no predictor), and
// the fills and moves of a 150 KB screen wait on memory. Two cycles per
// instruction is the figure assumed for the whole.
constexpr double CYCLES_PER_INSTRUCTION = 2.0;
constexpr off_t STAND_IN_SIZE = off_t{0xC0000000} + 65536;

// --- The texts and the folder the steps use ------------------------------

// 1mb.txt, 20mb.txt and listing/: 100 folders and 900 .txt files.
std::string make_work_dir()
{
    char name[] = "/tmp/reader-device-cost-XXXXXX";
    if (!mkdtemp(name))
        fail("no temporary folder");
    const std::string dir = name;
    chmod(dir.c_str(), 0755);  // nobody reads it
    write_file(dir + "/1mb.txt", prose(1 << 20));
    write_file(dir + "/20mb.txt", prose(20 << 20));
    const std::string listing = dir + "/listing";
    mkdir(listing.c_str(), 0755);
    for (int k = 0; k < 100; k++)
        mkdir((listing + "/shelf" + std::to_string(k)).c_str(), 0755);
    for (int k = 0; k < 900; k++)
        write_file(listing + "/book" + std::to_string(k) + ".txt", "");
    return dir;
}

// --- Running a program ---------------------------------------------------

// What the program prints on stdout; its stderr goes to log, or nowhere.
// As nobody when asked and root.
std::string output_of(const std::vector<std::string>& args, const std::string& what,
                      const std::function<void(FILE*)>& log = nullptr, bool as_nobody = false)
{
    int out, err;
    const int child = spawn_with_pipes(args, &out, log ? &err : nullptr, as_nobody);
    if (child == -1)
        fail("cannot run %s", args[0].c_str());
    if (log) {
        FILE* in = fdopen(err, "r");
        if (!in)
            fail("cannot read the log of %s", what.c_str());
        log(in);
        fclose(in);
    }
    std::string all;
    char chunk[4096];
    for (ssize_t got; (got = read(out, chunk, sizeof chunk)) > 0;)
        all.append(chunk, size_t(got));
    close(out);
    if (!exited_cleanly(child))
        fail("%s failed", what.c_str());
    return all;
}

// The step names reader-steps printed, in order, with their times.
std::vector<std::pair<std::string, double>> steps_printed(const std::string& out)
{
    std::vector<std::pair<std::string, double>> steps;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos)
            fail("reader-steps printed \"%s\"", line.c_str());
        steps.emplace_back(line.substr(0, tab), std::stod(line.substr(tab + 1)));
    }
    if (steps.empty())
        fail("reader-steps printed no step");
    return steps;
}

// --- The two measurements ------------------------------------------------

// Each step's time on this machine: the median of five runs.
std::map<std::string, double> pc_ms(const std::string& steps, const std::string& program_dir,
                                    const std::string& work_dir)
{
    std::map<std::string, std::vector<double>> runs;
    for (int run = 0; run < 5; run++) {
        const std::string out =
            output_of({steps, program_dir, work_dir}, "reader-steps on this machine");
        std::map<std::string, std::pair<double, int>> sums;
        for (const auto& [name, ns] : steps_printed(out))
            sums[name].first += ns, sums[name].second++;
        for (const auto& [name, sum] : sums)
            runs[name].push_back(sum.first / sum.second / 1e6);
    }
    std::map<std::string, double> median;
    for (auto& [name, ms] : runs) {
        std::sort(ms.begin(), ms.end());
        median[name] = ms[ms.size() / 2];
    }
    return median;
}

// What one step ran on the ARM: its instructions, and the words its store
// instructions wrote.
struct arm_step {
    std::string name;
    uint64_t instructions = 0;
    uint64_t stores = 0;
};

// The instructions and stores of each step under qemu-arm: from each call
// of step_mark to the next.
std::vector<arm_step> arm_counts(const std::string& prefix, const std::string& steps,
                                 const std::string& program_dir, const std::string& work_dir)
{
    struct stat st;
    const std::string mem = prefix + "/dev/mem";
    if (lstat(mem.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < STAND_IN_SIZE)
        fail("no stand-in %s: the ARM build is not run", mem.c_str());
    const std::string range = arm_symbol_range(steps, "step_mark");
    if (range.empty())
        fail("no step_mark in %s", steps.c_str());
    const uint32_t mark = uint32_t(strtoul(range.c_str(), nullptr, 16));
    // root's run is nobody's; anyone else is unprivileged already. Nobody
    // may not enter the folder the build sits in (root's home, say): the
    // program and its font run from copies in the work folder.
    const std::string arm_steps = work_dir + "/reader-steps",
                      arm_program_dir = work_dir + "/program";
    mkdir(arm_program_dir.c_str(), 0755);
    std::error_code copy_failed;
    std::filesystem::copy_file(steps, arm_steps, copy_failed);
    if (!copy_failed)
        std::filesystem::copy_file(program_dir + "/font.bmp", arm_program_dir + "/font.bmp",
                                   copy_failed);
    if (copy_failed)
        fail("cannot copy the ARM steps and their font to %s: %s", work_dir.c_str(),
             copy_failed.message().c_str());
    chmod(arm_steps.c_str(), 0755);
    std::vector<std::string> args = {"qemu-arm", "-L", prefix};
    for (const std::string& option : arm_block_log_options())
        args.push_back(option);
    args.insert(args.end(), {arm_steps, arm_program_dir, work_dir});
    std::vector<arm_step> between;  // from each mark to the next
    bool whole = false;
    const std::string out = output_of(
        args, "reader-steps under qemu-arm",
        [&](FILE* log) {
            whole = read_block_runs(log, [&](uint32_t address, const arm_block& block) {
                if (address == mark)
                    between.emplace_back();
                if (!between.empty()) {
                    between.back().instructions += block.instructions;
                    between.back().stores += block.stores;
                }
            });
        },
        true);
    if (!whole)
        fail("qemu ran a block it never listed");
    const auto printed = steps_printed(out);
    // marks come in pairs, a step between the two of each
    if (between.size() != 2 * printed.size())
        fail("qemu's log holds %zu marks for %zu steps", between.size(), printed.size());
    std::vector<arm_step> counts;
    for (size_t k = 0; k < printed.size(); k++) {
        counts.push_back(between[2 * k]);
        counts.back().name = printed[k].first;
    }
    return counts;
}

// --- The goals -----------------------------------------------------------

// What a step is held to: its costliest run in milliseconds on the
// device, its mean and its most in instructions; 0 where it has no such
// goal.
struct goal {
    const char* step;
    double ms;
    uint64_t mean, most;
};
constexpr goal GOALS[] = {
    {"open 1 MB", 150, 5'000'000, 0},
    {"full redraw, a full page of prose", 0, 150'000, 0},
    {"one-line scroll, forward", 8, 30'000, 40'000},
    {"one-line scroll, backward", 8, 30'000, 40'000},
    {"page scroll, forward", 30, 150'000, 0},
    {"page scroll, backward", 30, 150'000, 0},
    {"list 1,000 entries", 0, 300'000, 0},
};

std::string with_commas(uint64_t n)
{
    const std::string digits = std::to_string(n);
    std::string out;
    for (size_t k = 0; k < digits.size(); k++) {
        if (k > 0 && (digits.size() - k) % 3 == 0)
            out += ',';
        out += digits[k];
    }
    return out;
}

// "< 8 ms: met; mean ≤ 30,000: met; most ≤ 40,000: MISSED", or "". A step
// run once has no mean but its count.
std::string verdicts(const std::string& step, size_t runs, double ms, double mean, uint64_t most)
{
    std::string all;
    const auto add = [&](const std::string& what, bool met) {
        all += (all.empty() ? "" : "; ") + what + ": " + (met ? "met" : "MISSED");
    };
    for (const goal& g : GOALS) {
        if (step != g.step)
            continue;
        if (g.ms > 0)
            add("< " + std::to_string(int(g.ms)) + " ms", ms < g.ms);
        if (g.mean > 0)
            add((runs > 1 ? "mean ≤ " : "≤ ") + with_commas(g.mean), mean <= double(g.mean));
        if (g.most > 0)
            add("most ≤ " + with_commas(g.most), most <= g.most);
    }
    return all;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        fprintf(stderr, "usage: reader-device-cost PREFIX ARM_STEPS PC_STEPS PROGRAM_DIR\n");
        return 1;
    }
    const std::string prefix = argv[1], arm_steps = argv[2], pc_steps = argv[3],
                      program_dir = argv[4];
    const std::string work_dir = make_work_dir();
    const auto pc = pc_ms(pc_steps, program_dir, work_dir);
    const auto counts = arm_counts(prefix, arm_steps, program_dir, work_dir);
    std::filesystem::remove_all(work_dir);

    // Steps that come several times: their mean and the most any one took.
    std::vector<std::string> order;
    std::map<std::string, std::vector<arm_step>> by_name;
    for (const arm_step& step : counts) {
        if (by_name[step.name].empty())
            order.push_back(step.name);
        by_name[step.name].push_back(step);
    }
    // a goal whose step went missing would read as no goal at all
    for (const goal& g : GOALS)
        if (!by_name.count(g.step))
            fail("reader-steps ran no step \"%s\", which has a goal", g.step);
    printf("ARM instructions counted under qemu-arm, the mean and the most of one step, and the\n"
           "words stored: every store the step's instructions make, to the screen and elsewhere\n"
           "(str, strb, strh 1, strd 2, stm and push 1 a register; a conditional store counts\n"
           "whether or not it stores), the mean of one step. ms on the ARM920T for the most, at\n"
           "%.1f cycles per instruction, at 200 MHz to open a document and 50 MHz for the rest.\n"
           "PC: the same step on this machine, in a fresh process each time, the median of\n"
           "5 runs.\n\n",
           CYCLES_PER_INSTRUCTION);
    printf("%-34s %12s %12s %10s %10s %4s %9s  %s\n", "step", "instructions", "most", "stores",
           "device ms", "MHz", "PC ms", "goal");
    for (const std::string& name : order) {
        const auto& runs = by_name[name];
        uint64_t sum = 0, most = 0, stored = 0;
        for (const arm_step& run : runs) {
            sum += run.instructions, stored += run.stores;
            most = std::max(most, run.instructions);
        }
        const double mean = double(sum) / double(runs.size());
        const int mhz = name.rfind("open", 0) == 0 ? 200 : 50;
        const double ms = double(most) * CYCLES_PER_INSTRUCTION / (mhz * 1e3);
        const auto timed = pc.find(name);
        if (timed == pc.end())
            fail("no time on this machine for %s", name.c_str());
        printf("%-34s %12.0f %12llu %10.0f %10.2f %4d %9.3f  %s\n", name.c_str(), mean,
               static_cast<unsigned long long>(most), double(stored) / double(runs.size()), ms, mhz,
               timed->second, verdicts(name, runs.size(), ms, mean, most).c_str());
    }
    return 0;
}
