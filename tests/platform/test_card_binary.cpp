// The card's binary read as the GP2X's firmware would take it: one static
// program of the old ARM ABI, with no loader to ask for, ARMv4T code only
// (the ARM920T's), every system call in the old form and one that Linux
// 2.4 has, and nothing that reads the kernel's user helpers at
// 0xffff0fa0-0xffff0fff or thread-local storage, which came with 2.6. The
// card's copy is stripped; the build's own, with its symbols, shows where
// code ends and data begins, and holds the same code.
#include "support/card_run.h"
#include "support/process_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <sys/stat.h>

namespace {

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The card as the user unzips it.
struct unzipped_card {
    temp_dir dir;
    std::string folder = dir / "reader";
    unzipped_card() { command_output("cd " + dir.path + " && cmake -E tar xf " CARD_ZIP); }
};

const std::string& disassembly()
{
    static const std::string text = command_output(ARM_BINUTILS "objdump -d " CARD_BINARY);
    return text;
}

TEST(CardBinary, IsOneStaticProgramOfTheOldAbi)
{
    unzipped_card card;
    const std::string elf = command_output(ARM_BINUTILS "readelf -hlSW " + card.folder + "/reader");
    ASSERT_NE(elf.find("Machine:                           ARM"), std::string::npos) << elf;
    EXPECT_NE(elf.find("Class:                             ELF32"), std::string::npos);
    EXPECT_NE(elf.find("Type:                              EXEC"), std::string::npos);
    std::smatch m;
    const std::regex flags(R"(Flags: +0x([0-9a-f]+), (.*))");
    ASSERT_TRUE(std::regex_search(elf, m, flags)) << elf;
    EXPECT_EQ(std::stoul(m[1], nullptr, 16) >> 24, 0u) << "EABI version, from flags " << m[0];
    EXPECT_NE(m[2].str().find("software FP"), std::string::npos) << m[0];
    // no loader, no libraries to find, no thread-local storage
    for (const char* part :
         {"INTERP", "DYNAMIC", " TLS ", ".interp", ".dynamic", ".tbss", ".tdata"})
        EXPECT_EQ(elf.find(part), std::string::npos) << "holds " << part;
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

// "  10554:\te1a00000 \tmov\tr0, r0": address, encoding, name, operands.
const std::regex INSTRUCTION(R"(^ *([0-9a-f]+):\t([0-9a-f ]+)\t(\S+)\t?(.*))");

std::vector<std::string> newer_than_armv4t(const std::string& text)
{
    std::vector<std::string> found;
    for (const std::string& line : lines_of(text)) {
        std::smatch m;
        if (!std::regex_search(line, m, INSTRUCTION))
            continue;
        const std::string name = m[3];
        // v4's nop is mov r0, r0; v6K's has an encoding of its own
        const bool v4_nop = name == "nop" && m[2].str().find("e1a00000") == 0;
        if (!v4_nop && !std::regex_match(name, ARMV4T))
            found.push_back(line);
    }
    return found;
}

// Its C library, SDL and the compiler's helpers as well as its own code.
TEST(CardBinary, HoldsArmv4tCodeOnly)
{
    ASSERT_NE(disassembly().find("<main>:"), std::string::npos) << "no disassembly";
    ASSERT_NE(disassembly().find("<SDL_Init>:"), std::string::npos);
    ASSERT_NE(disassembly().find("<__udivsi3>:"), std::string::npos);
    const auto found = newer_than_armv4t(disassembly());
    EXPECT_TRUE(found.empty()) << found.size()
                               << " instructions newer than ARMv4T, the first: " << found[0];

    // The card's copy, stripped, holds the same code.
    unzipped_card card;
    temp_dir dir;
    const std::string code = "objcopy -O binary -j .init -j .text -j .fini ";
    command_output(ARM_BINUTILS + code + CARD_BINARY " " + (dir / "built"));
    command_output(ARM_BINUTILS + code + card.folder + "/reader " + (dir / "card"));
    const std::string built = read_file(dir / "built");
    EXPECT_GT(built.size(), 65536u);
    EXPECT_TRUE(built == read_file(dir / "card"));
}

// The old ABI names the call in the instruction, swi 0x900000 + n, and the
// ARM private calls of 2.4 are 0x9f0001 to 0x9f0004. The EABI's form, swi 0
// with the number in r7, is none of these.
TEST(CardBinary, EverySystemCallIsOneLinux24Has)
{
    std::set<long> kernel;
    for (const auto& [number, name] : linux_24_system_calls())
        kernel.insert(number);
    std::vector<std::string> outside;
    size_t calls = 0;
    for (const std::string& line : lines_of(disassembly())) {
        std::smatch m;
        if (!std::regex_search(line, m, INSTRUCTION) || (m[3] != "svc" && m[3] != "swi"))
            continue;
        calls++;
        const long immediate = std::stol(m[4], nullptr, 0);
        const bool linux_call = immediate >= 0x900000 && kernel.count(immediate - 0x900000);
        const bool arm_private = immediate >= 0x9f0001 && immediate <= 0x9f0004;
        if (!linux_call && !arm_private)
            outside.push_back(line);
    }
    EXPECT_GT(calls, 20u) << "the calls were not found";
    EXPECT_TRUE(outside.empty()) << outside.size()
                                 << " calls Linux 2.4 lacks, the first: " << outside[0];
}

// A helper is reached by an address in the top page: loaded as a word, or
// made as ~0xf000 and an offset (mvn rN, #61440). Neither is in the code or
// its data, and none of the C library's ways to them is linked in.
TEST(CardBinary, UsesNoKernelHelperNorThreadStorage)
{
    const std::string file = read_file(CARD_BINARY);
    ASSERT_GT(file.size(), 65536u);
    size_t helper_words = 0;
    for (size_t at = 0; at + 4 <= file.size(); at += 4) {
        const uint32_t word = uint32_t(uint8_t(file[at])) | uint32_t(uint8_t(file[at + 1])) << 8 |
                              uint32_t(uint8_t(file[at + 2])) << 16 |
                              uint32_t(uint8_t(file[at + 3])) << 24;
        helper_words += word >= 0xffff0fa0u && word <= 0xffff0fffu;
    }
    EXPECT_EQ(helper_words, 0u) << "words that address the kernel's helpers";
    const std::regex made(R"(\tmvn\S*\t\w+, #61440)");
    size_t made_addresses = 0;
    for (const std::string& line : lines_of(disassembly()))
        made_addresses += std::regex_search(line, made);
    EXPECT_EQ(made_addresses, 0u) << "addresses in the kernel's helper page, made in code";
    const std::string symbols = command_output(ARM_BINUTILS "nm " CARD_BINARY);
    for (const char* name : {"__aeabi_read_tp", "__kuser", "__set_tls", "__tls_get_addr"})
        EXPECT_EQ(symbols.find(name), std::string::npos) << "links " << name;
}

// What the menu lists and starts, and what the card's text and licences
// need, are all in the zip as the card takes them.
TEST(CardBinary, TheZipHoldsWhatTheMenuAndTheLicencesNeed)
{
    unzipped_card card;
    const struct {
        std::string name;
        mode_t kind;
        bool executable;
    } entries[] = {
        {"reader", S_IFREG, true},
        {"reader.gpe", S_IFREG, true},
        {"reader.png", S_IFREG, false},
        {"font.bmp", S_IFREG, false},
        {"font-licence.txt", S_IFREG, false},
        {"bookmarks", S_IFREG, false},
        {"README.txt", S_IFREG, false},
        {"books", S_IFDIR, true},
        {"licences/SDL-LGPL-2.1.txt", S_IFREG, false},
        {"licences/dietlibc-GPL-2.txt", S_IFREG, false},
        {"licences/libgcc-GPL-3.txt", S_IFREG, false},
        {"licences/libgcc-runtime-exception.txt", S_IFREG, false},
    };
    for (const auto& e : entries) {
        struct stat st;
        const std::string path = card.folder + "/" + e.name;
        ASSERT_EQ(stat(path.c_str(), &st), 0) << "no " << e.name;
        EXPECT_EQ(st.st_mode & S_IFMT, e.kind) << e.name;
        EXPECT_EQ((st.st_mode & 0111) == 0111, e.executable) << e.name;
    }
    EXPECT_EQ(read_file(card.folder + "/bookmarks"), "");
    EXPECT_EQ(read_file(card.folder + "/reader.gpe").rfind("#!/bin/sh\n", 0), 0u);
    // the menu shows the icon's top-left 20 x 15 pixels: it has them
    const std::string png = read_file(card.folder + "/reader.png");
    ASSERT_GE(png.size(), 24u);
    ASSERT_EQ(png.substr(1, 3), "PNG");
    auto be32 = [&](size_t at) {
        return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
               uint32_t(uint8_t(png[at + 2])) << 8 | uint32_t(uint8_t(png[at + 3]));
    };
    EXPECT_GE(be32(16), 20u);
    EXPECT_GE(be32(20), 15u);
    const std::string text = read_file(card.folder + "/README.txt");
    EXPECT_EQ(text.find('@'), std::string::npos) << "a value left out of README.txt";
    EXPECT_NE(text.find("in the character table cp1252"), std::string::npos)
        << "README.txt does not name the card's table";
}

}  // namespace
