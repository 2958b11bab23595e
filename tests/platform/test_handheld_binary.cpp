// The handheld binary, read as the device's loader and CPU would read it:
// it names no library and no symbol version beyond what the device must
// have, the card's text lists every one it names, it names no folder of
// this machine, and its own code holds nothing the ARM920T (ARMv4T) cannot
// run.
#include "support/process_support.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace {

// What the device must have: each library with every symbol version the
// binary may take from it (none for a library without versions).
const std::map<std::string, std::set<std::string>> DEVICE_LIBRARIES = {
    {"libc.so.6", {"GLIBC_2.4", "GLIBC_2.17", "GLIBC_2.28", "GLIBC_2.33", "GLIBC_2.34"}},
    {"libgcc_s.so.1", {"GCC_3.5"}},
    {"libSDL-1.2.so.0", {}},
    {"libSDL_image-1.2.so.0", {}},
};

using needs = std::map<std::string, std::set<std::string>>;

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The libraries and versions the card's README.txt lists under "What the
// device must have": "  libc.so.6, symbol versions:" with a line
// "    GLIBC_2.4: ..." for each, or "  libSDL-1.2.so.0, no symbol versions".
needs card_says(const std::string& text)
{
    const std::regex library(R"(^  (\S+), (symbol versions:|no symbol versions)$)");
    const std::regex version(R"(^    ([A-Za-z0-9_.]+): \S)");
    needs said;
    std::string current;
    for (const std::string& line : lines_of(text)) {
        std::smatch m;
        if (std::regex_match(line, m, library))
            said[current = m[1]];
        else if (!current.empty() && std::regex_search(line, m, version))
            said[current].insert(m[1]);
        else
            current.clear();
    }
    return said;
}

// Every (library, version) pair the binary needs, from the device's loader
// and dynamic section alike; no folder of this machine.
TEST(HandheldBinary, NeedsNoMoreThanTheCardSays)
{
    const std::string elf = command_output(ARM_BINUTILS "readelf -dlVW " HANDHELD_DIST "/reader");
    ASSERT_NE(elf.find("(NEEDED)"), std::string::npos) << "no dynamic section read";
    const std::regex needed(R"(\(NEEDED\) +Shared library: \[(.+)\])");
    const std::regex file(R"(File: (\S+) +Cnt:)");
    const std::regex version(R"(Name: (\S+) +Flags)");
    needs binary;
    std::string library;
    for (const std::string& line : lines_of(elf)) {
        std::smatch m;
        EXPECT_EQ(line.find("PATH)"), std::string::npos) << "a folder of this machine: " << line;
        if (line.find("program interpreter") != std::string::npos) {
            EXPECT_NE(line.find(": /lib/ld-linux.so.3]"), std::string::npos) << line;
        }
        if (std::regex_search(line, m, needed))
            binary[m[1]];
        else if (std::regex_search(line, m, file))
            library = m[1];
        else if (std::regex_search(line, m, version))
            binary[library].insert(m[1]);
    }
    EXPECT_GE(binary.size(), 3u);
    for (const auto& [name, versions] : binary) {
        const auto allowed = DEVICE_LIBRARIES.find(name);
        ASSERT_NE(allowed, DEVICE_LIBRARIES.end()) << "needs " << name;
        for (const std::string& v : versions)
            EXPECT_TRUE(allowed->second.count(v)) << name << " " << v;
    }
    // and the card's README.txt says exactly that, every version of it
    EXPECT_EQ(card_says(read_file(HANDHELD_DIST "/README.txt")), binary);
}

// The reading of README.txt, on the form the card gives it.
TEST(HandheldBinary, CardsListIsReadWhole)
{
    const needs said = card_says("  loader: /lib/ld-linux.so.3\n"
                                 "  libc.so.6, symbol versions:\n"
                                 "    GLIBC_2.4: 40 symbols\n"
                                 "    GLIBC_2.34: __libc_start_main, dlsym\n"
                                 "  libSDL-1.2.so.0, no symbol versions\n"
                                 "\n"
                                 "    GLIBC_2.99: in a later paragraph\n");
    EXPECT_EQ(said, (needs{{"libc.so.6", {"GLIBC_2.4", "GLIBC_2.34"}}, {"libSDL-1.2.so.0", {}}}));
}

// ARMv4T's instructions as objdump spells them: data processing (with the
// shifts as their own names) and multiplies with S and a condition, loads
// and stores of every width, block transfers, swaps, b, bl and bx, svc,
// the status and coprocessor moves. v5 and later (clz, blx, ldrd, strd,
// pld, bkpt, the saturating and halfword multiplies, v6's rev, ldrex, ...)
// are not among them.
const std::regex ARMV4T(
    "(and|eor|sub|rsb|add|adc|sbc|rsc|orr|bic|mov|mvn|lsl|lsr|asr|ror|rrx|"
    "mul|mla|umull|umlal|smull|smlal)s?(eq|ne|cs|hs|cc|lo|mi|pl|vs|vc|hi|ls|ge|lt|gt|le|al)?|"
    "(tst|teq|cmp|cmn|b|bl|bx|svc|swi|mrs|msr|cdp|ldc|stc|mcr|mrc|adr|push|pop|swp|swpb|"
    "ldmia|ldmib|ldmda|ldmdb|ldm|stmia|stmib|stmda|stmdb|stm|"
    "ldr|ldrb|ldrh|ldrsb|ldrsh|ldrt|ldrbt|str|strb|strh|strt|strbt)"
    "(eq|ne|cs|hs|cc|lo|mi|pl|vs|vc|hi|ls|ge|lt|gt|le|al)?|"
    "\\.word|\\.short|\\.byte");

// Each instruction of a disassembly that ARMv4T lacks, with its address.
std::vector<std::string> newer_than_armv4t(const std::string& disassembly)
{
    // "  10554:\te1a00000 \tmov\tr0, r0" and the like
    const std::regex instruction(R"(^ *([0-9a-f]+):\t([0-9a-f ]+)\t(\S+))");
    std::vector<std::string> found;
    for (const std::string& line : lines_of(disassembly)) {
        std::smatch m;
        if (!std::regex_search(line, m, instruction))
            continue;
        const std::string name = m[3];
        // v4's nop is mov r0, r0; v6K's has an encoding of its own
        const bool v4_nop = name == "nop" && m[2].str().find("e1a00000") == 0;
        if (!v4_nop && !std::regex_match(name, ARMV4T))
            found.push_back(line);
    }
    return found;
}

TEST(HandheldBinary, OwnCodeIsArmv4t)
{
    const std::string disassembly = command_output(ARM_BINUTILS "objdump -d " HANDHELD_BINARY);
    ASSERT_NE(disassembly.find("<main>:"), std::string::npos) << "no disassembly";
    ASSERT_NE(disassembly.find("<_Z11break_linesv>:"), std::string::npos);
    const auto found = newer_than_armv4t(disassembly);
    EXPECT_TRUE(found.empty()) << found.size()
                               << " instructions newer than ARMv4T, the first: " << found[0];

    // The card's copy, stripped, holds the same code.
    temp_dir dir;
    const std::string code = "objcopy -O binary -j .init -j .text -j .fini -j .plt ";
    command_output(ARM_BINUTILS + code + HANDHELD_BINARY " " + (dir / "built"));
    command_output(ARM_BINUTILS + code + HANDHELD_DIST "/reader " + (dir / "card"));
    const std::string built = read_file(dir / "built");
    EXPECT_GT(built.size(), 4096u);
    EXPECT_TRUE(built == read_file(dir / "card"));
}

// Debian's static libgcc is built for ARMv5TE: its division would bring clz
// into the binary, which is why the divisions come from the device's
// libgcc_s. The same check finds it.
TEST(HandheldBinary, StaticLibgccWouldBringClz)
{
    const std::string disassembly =
        command_output(ARM_BINUTILS "objdump -d " ARM_LIBGCC " 2>/dev/null");
    ASSERT_NE(disassembly.find("<__udivsi3>:"), std::string::npos);
    bool clz = false;
    for (const std::string& line : newer_than_armv4t(disassembly))
        clz |= line.find("\tclz\t") != std::string::npos;
    EXPECT_TRUE(clz);
}

}  // namespace
