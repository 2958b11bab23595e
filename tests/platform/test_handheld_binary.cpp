// The handheld binary, read as the device's loader and CPU would read it:
// it names no library and no symbol version beyond what the card's text
// promises, no folder of this machine, and its own code holds nothing the
// ARM920T (ARMv4T) cannot run.
#include "support/process_support.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>

namespace {

// What the device must have: each library with the newest symbol version
// the binary may take from it ("" for a library without versions).
const std::map<std::string, std::string> DEVICE_LIBRARIES = {
    {"libc.so.6", "GLIBC_2.34"},
    {"libgcc_s.so.1", "GCC_3.5"},
    {"libSDL-1.2.so.0", ""},
    {"libSDL_image-1.2.so.0", ""},
};

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// "GLIBC_2.34" before "GLIBC_2.4": the numbers after the name compare as
// numbers, one dotted part at a time.
bool version_at_most(const std::string& version, const std::string& limit)
{
    const size_t cut = version.rfind('_'), limit_cut = limit.rfind('_');
    if (cut == std::string::npos || limit_cut == std::string::npos ||
        version.substr(0, cut) != limit.substr(0, limit_cut))
        return false;
    std::istringstream a(version.substr(cut + 1)), b(limit.substr(limit_cut + 1));
    for (;;) {
        int x = 0, y = 0;
        char dot;
        const bool more_a = bool(a >> x), more_b = bool(b >> y);
        if (!more_a && !more_b)
            return true;
        if (x != y)
            return x < y;
        a >> dot;
        b >> dot;
    }
}

TEST(HandheldBinary, VersionsCompareAsNumbers)
{
    EXPECT_TRUE(version_at_most("GLIBC_2.4", "GLIBC_2.34"));
    EXPECT_TRUE(version_at_most("GLIBC_2.34", "GLIBC_2.34"));
    EXPECT_FALSE(version_at_most("GLIBC_2.35", "GLIBC_2.34"));
    EXPECT_FALSE(version_at_most("GLIBC_2.34.1", "GLIBC_2.34"));
    EXPECT_FALSE(version_at_most("GLIBCXX_3.4", "GLIBC_2.34"));
}

TEST(HandheldBinary, NeedsNoMoreThanTheCardSays)
{
    const std::string elf = command_output(ARM_BINUTILS "readelf -dlVW " HANDHELD_DIST "/reader");
    ASSERT_NE(elf.find("(NEEDED)"), std::string::npos) << "no dynamic section read";
    const std::regex needed(R"(\(NEEDED\) +Shared library: \[(.+)\])");
    const std::regex file(R"(File: (\S+) +Cnt:)");
    const std::regex version(R"(Name: (\S+) +Flags)");
    std::string library;
    int libraries = 0;
    for (const std::string& line : lines_of(elf)) {
        std::smatch m;
        EXPECT_EQ(line.find("PATH)"), std::string::npos) << "a folder of this machine: " << line;
        if (line.find("program interpreter") != std::string::npos) {
            EXPECT_NE(line.find(": /lib/ld-linux.so.3]"), std::string::npos) << line;
        }
        if (std::regex_search(line, m, needed)) {
            libraries++;
            EXPECT_TRUE(DEVICE_LIBRARIES.count(m[1])) << "needs " << m[1];
        } else if (std::regex_search(line, m, file)) {
            library = m[1];
        } else if (std::regex_search(line, m, version)) {
            const auto allowed = DEVICE_LIBRARIES.find(library);
            ASSERT_NE(allowed, DEVICE_LIBRARIES.end()) << library;
            EXPECT_TRUE(version_at_most(m[1], allowed->second)) << library << " " << m[1];
        }
    }
    EXPECT_GE(libraries, 3);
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
    EXPECT_TRUE(found.empty()) << found.size() << " instructions newer than ARMv4T, the first: " << found[0];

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
    const std::string disassembly = command_output(ARM_BINUTILS "objdump -d " ARM_LIBGCC " 2>/dev/null");
    ASSERT_NE(disassembly.find("<__udivsi3>:"), std::string::npos);
    bool clz = false;
    for (const std::string& line : newer_than_armv4t(disassembly))
        clz |= line.find("\tclz\t") != std::string::npos;
    EXPECT_TRUE(clz);
}

}  // namespace
