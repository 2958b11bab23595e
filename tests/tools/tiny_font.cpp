/*
 * Builds font files in memory for tests, appending each value big-endian through the bytes helper.
 * tiny_font writes the TrueType tables into a map keyed by tag, adds EBLC and EBDT only when
 * strikes are given, and then joins all tables behind a table directory that records each one's
 * checksum, offset and length. tiny_type1 writes a PostScript Type 1 font. Each glyph program is
 * encrypted with key 4330 and placed inside the private part. That whole part is then encrypted
 * again with key 55665 and written out as hexadecimal.
 */
#include "tiny_font.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

// Appends big-endian values to s; each method returns *this so that writes can chain.
struct bytes {
    std::string s;
    bytes& u8(unsigned v)
    {
        s += char(v & 0xFF);
        return *this;
    }
    // u8 masks to the low byte, so u16 needs no mask of its own: 0x1234 appends 0x12, then 0x34.
    bytes& u16(unsigned v) { return u8(v >> 8).u8(v); }
    bytes& u32(uint32_t v) { return u16(v >> 16).u16(v & 0xFFFF); }
    bytes& zeros(size_t n)
    {
        s.append(n, '\0');
        return *this;
    }
};

uint32_t checksum(const std::string& t)
{
    // Pads to a multiple of four and sums the big-endian 32-bit words, wrapping on overflow; "abc"
    // is summed as the single word "abc\0".
    std::string padded = t + std::string((4 - t.size() % 4) % 4, '\0');
    uint32_t sum = 0;
    for (size_t k = 0; k < padded.size(); k += 4)
        sum += uint32_t(uint8_t(padded[k])) << 24 | uint32_t(uint8_t(padded[k + 1])) << 16 |
               uint32_t(uint8_t(padded[k + 2])) << 8 | uint8_t(padded[k + 3]);
    return sum;
}

// Type 1's encryption: key 55665 for the private part, 4330 for each
// glyph's program, after four bytes that only start the key's stream.
std::string encrypted(const std::string& plain, uint16_t key)
{
    std::string out;
    // The four leading zero bytes make the output four bytes longer than plain, matching the
    // /lenIV 4 the private part declares.
    for (const char p : std::string(4, '\0') + plain) {
        const uint8_t c = uint8_t(uint8_t(p) ^ key >> 8);
        // The key advances on the cipher byte c, not on the plain byte.
        key = uint16_t((c + key) * 52845u + 22719u);
        out += char(c);
    }
    return out;
}

// A number in a glyph program: one byte, two, or 255 and four.
std::string charstring_number(int v)
{
    // Examples: 0 becomes 139; 500 gives 392 after subtracting 108, so bytes 248 and 136; -500
    // gives 252 and 136; 2000 is 255 followed by four big-endian bytes.
    if (v >= -107 && v <= 107)
        return std::string(1, char(v + 139));
    if (v >= 108 && v <= 1131)
        return {char((v - 108) / 256 + 247), char((v - 108) % 256)};
    if (v >= -1131 && v <= -108)
        return {char((-v - 108) / 256 + 251), char((-v - 108) % 256)};
    return bytes().u8(255).u32(uint32_t(v)).s;
}

}  // namespace

std::string tiny_type1(const std::string& matrix,
                       const std::vector<std::pair<uint32_t, int>>& advances, int ink)
{
    // hsbw (side bearing 0, the advance), endchar; or between them a square
    // of ink: rmoveto, three rlineto, closepath
    auto empty = [](int advance, int square) {
        // hsbw's operands are the side bearing 0 and then the advance.
        std::string code = charstring_number(0) + charstring_number(advance) + "\x0d";
        if (square)
            code += charstring_number(0) + charstring_number(0) + "\x15" +
                    charstring_number(square) + charstring_number(0) + "\x05" +
                    charstring_number(0) + charstring_number(square) + "\x05" +
                    charstring_number(-square) + charstring_number(0) + "\x05\x09";
        return encrypted(code + "\x0e", 4330);
    };
    // The CharStrings dict holds one more entry than advances, for .notdef.
    std::string program =
        "dup /Private 8 dict dup begin\n"
        "/RD {string currentfile exch readstring pop} executeonly def\n"
        "/ND {noaccess def} executeonly def\n/NP {noaccess put} executeonly def\n"
        "/lenIV 4 def\n/BlueValues [] ND\n/MinFeature {16 16} ND\n/password 5839 def\n"
        "2 index /CharStrings " +
        std::to_string(advances.size() + 1) + " dict dup begin\n";
    auto glyph = [&](const std::string& name, int advance, int square) {
        const std::string code = empty(advance, square);
        // Each glyph is written as "/name length RD <binary> ND"; RD reads exactly length raw
        // bytes, so code.size() must be the encrypted size.
        program += "/" + name + " " + std::to_string(code.size()) + " RD " + code + " ND\n";
    };
    glyph(".notdef", 500, 0);
    for (const auto& [character, advance] : advances) {
        char name[16];
        snprintf(name, sizeof name, "uni%04X", unsigned(character));
        // The address test matches only the first element, so a later entry with the same
        // character gets no ink. Names take at least four hex digits: 0x41 becomes uni0041.
        glyph(name, advance, &character == &advances[0].first ? ink : 0);
    }
    program += "end\nend\nreadonly put\nnoaccess put\ndup /FontName get exch definefont pop\n"
               "mark currentfile closefile\n";

    std::string font = "%!PS-AdobeFont-1.0: Tiny 001.000\n11 dict begin\n/FontName /Tiny def\n"
                       "/PaintType 0 def\n/FontType 1 def\n/FontMatrix [" +
                       matrix +
                       "] readonly def\n"
                       "/FontBBox {0 0 0 0} readonly def\n/Encoding StandardEncoding def\n"
                       "currentdict end\ncurrentfile eexec\n";
    static const char HEX[] = "0123456789abcdef";
    // The glyph programs, already encrypted, are encrypted again here as part of the whole private
    // program.
    const std::string hidden = encrypted(program, 55665);
    for (size_t k = 0; k < hidden.size(); k++) {
        font += HEX[uint8_t(hidden[k]) >> 4];
        font += HEX[uint8_t(hidden[k]) & 15];
        // A line break follows every 32 bytes, that is 64 hex digits.
        if (k % 32 == 31)
            font += '\n';
    }
    // the 512 zeros and cleartomark that end every Type 1 font
    for (int line = 0; line < 8; line++)
        font += "\n" + std::string(64, '0');
    return font + "\ncleartomark\n";
}

std::string tiny_font(uint16_t units_per_em, const std::vector<tiny_glyph>& glyphs,
                      const std::vector<tiny_strike>& strikes)
{
    // count includes the empty .notdef at index 0, so glyph k of glyphs is glyph index k + 1.
    const unsigned count = unsigned(glyphs.size()) + 1;  // glyph 0: .notdef, empty
    std::map<std::string, std::string> tables;

    bytes glyf, loca, hmtx;
    // loca uses 32-bit offsets, which matches the 1 written for indexToLocFormat in head. The two
    // zeros are .notdef's start and end, which leave it empty; each later entry is the end of one
    // glyph.
    loca.u32(0).u32(0);
    // .notdef advances half an em, with side bearing 0.
    hmtx.u16(units_per_em / 2).u16(0);
    for (const tiny_glyph& g : glyphs) {
        glyf.u16(1)
            .u16(uint16_t(g.x_min))
            .u16(uint16_t(g.y_min))
            .u16(uint16_t(g.x_max))
            .u16(uint16_t(g.y_max));
        glyf.u16(3).u16(0);            // the last point of the contour; no instructions
        glyf.u8(1).u8(1).u8(1).u8(1);  // four points on the curve, 16-bit deltas
        const int xs[] = {g.x_min, g.x_min, g.x_max, g.x_max},
                  ys[] = {g.y_min, g.y_max, g.y_max, g.y_min};
        // Deltas are taken from the previous point, starting at 0: x_min 100 and x_max 400 give
        // 100, 0, 300, 0.
        for (int k = 0, at = 0; k < 4; at = xs[k++])
            glyf.u16(uint16_t(xs[k] - at));
        for (int k = 0, at = 0; k < 4; at = ys[k++])
            glyf.u16(uint16_t(ys[k] - at));
        // Each glyph is 34 bytes, so 2 zeros keep every loca offset a multiple of four.
        glyf.zeros(glyf.s.size() % 4 ? 4 - glyf.s.size() % 4 : 0);
        loca.u32(uint32_t(glyf.s.size()));
        hmtx.u16(g.advance).u16(uint16_t(g.x_min));
    }
    tables["glyf"] = glyf.s;
    tables["loca"] = loca.s;
    tables["hmtx"] = hmtx.s;

    bytes head;
    head.u32(0x00010000)
        .u32(0x00010000)
        .u32(0)
        .u32(0x5F0F3CF5)
        .u16(0x000B)
        .u16(units_per_em)
        .zeros(16);
    // The bounding box runs from 0,0 to one em, whatever the glyphs' extents.
    head.u16(0).u16(0).u16(units_per_em).u16(units_per_em).u16(0).u16(1).u16(2).u16(1).u16(0);
    tables["head"] = head.s;
    bytes hhea;
    hhea.u32(0x00010000)
        .u16(units_per_em)
        .u16(0)
        .u16(0)
        .u16(units_per_em)
        .zeros(6)
        .u16(1)
        .u16(0)
        .u16(0);
    // numberOfHMetrics is count, so hmtx needs a full advance and side-bearing pair for every
    // glyph, as the loop wrote.
    hhea.zeros(8).u16(0).u16(uint16_t(count));
    tables["hhea"] = hhea.s;
    bytes maxp;
    // maxPoints 4 and maxContours 1 fit the single four-point contour each glyph has.
    maxp.u32(0x00010000).u16(uint16_t(count)).u16(4).u16(1).zeros(4).u16(2).zeros(16);
    tables["maxp"] = maxp.s;
    tables["name"] = bytes().u16(0).u16(0).u16(6).s;
    tables["post"] = bytes().u32(0x00030000).zeros(28).s;

    // cmap: format 4, a segment for each glyph and the closing one
    std::vector<std::pair<uint32_t, unsigned>> mapped;
    // Characters at or above 0xFFFF are left out, because format 4 holds only 16-bit codes.
    for (unsigned k = 0; k < glyphs.size(); k++)
        if (glyphs[k].character < 0xFFFF)
            mapped.emplace_back(glyphs[k].character, k + 1);
    std::sort(mapped.begin(), mapped.end());
    const unsigned segments = unsigned(mapped.size()) + 1;
    unsigned power = 1, log = 0;
    // power becomes the largest power of two not above segments: 4 segments give power 4 and log
    // 2, so searchRange is 8 and rangeShift is 0; 5 segments give rangeShift 2.
    while (power * 2 <= segments)
        power *= 2, log++;
    bytes format4;
    format4.u16(4)
        .u16(16 + 8 * segments)
        .u16(0)
        .u16(2 * segments)
        .u16(2 * power)
        .u16(log)
        .u16(2 * (segments - power));
    for (const auto& m : mapped)
        format4.u16(m.first);
    format4.u16(0xFFFF).u16(0);
    for (const auto& m : mapped)
        format4.u16(m.first);
    format4.u16(0xFFFF);
    for (const auto& m : mapped)
        format4.u16((m.second - m.first) & 0xFFFF);
    // The closing segment's delta of 1 maps 0xFFFF onto glyph 0.
    format4.u16(1);
    format4.zeros(2 * segments);
    // One encoding record, platform 3 encoding 1, whose subtable starts at byte 12 just after it.
    tables["cmap"] = bytes().u16(0).u16(1).u16(3).u16(1).u32(12).s + format4.s;

    if (!strikes.empty()) {
        // each depth at each of its sizes, the first glyph's bitmap the same in all
        size_t sizes = 0;
        for (const tiny_strike& strike : strikes)
            sizes += size_t(strike.last_ppem - strike.first_ppem + 1);
        bytes eblc, ebdt;
        ebdt.u32(0x00020000);
        eblc.u32(0x00020000).u32(uint32_t(sizes));
        // The index subtable arrays begin after EBLC's 8-byte header and one 48-byte size record
        // for each ppem; the offsets count from the start of EBLC.
        const size_t arrays_at = 8 + 48 * sizes;
        bytes arrays;
        for (const tiny_strike& strike : strikes) {
            const uint32_t image_at = uint32_t(ebdt.s.size());
            ebdt.u8(4).u8(4).u8(1).u8(4).u8(
                6);  // 4 x 4, one pixel from the origin, 4 above the baseline, advance 6
            // Rows are byte-aligned: depth 1 needs 1 byte a row, depth 8 needs 4.
            const int row_bytes = (4 * strike.bit_depth + 7) / 8;
            for (int y = 0; y < 4; y++) {
                std::vector<uint8_t> row(size_t(row_bytes), 0);
                for (int x = 0; x < 2; x++)  // the left half at full ink
                    for (int bit = 0; bit < strike.bit_depth; bit++) {
                        const int at = x * strike.bit_depth + bit;
                        // The left two pixels set 2 * bit_depth leading bits: 0xC0 at depth 1,
                        // 0xF0 at depth 2, and two 0xFF bytes at depth 8.
                        row[size_t(at / 8)] |= uint8_t(0x80 >> (at % 8));
                    }
                for (uint8_t b : row)
                    ebdt.u8(b);
            }
            const uint32_t image_end = uint32_t(ebdt.s.size());
            for (int ppem = strike.first_ppem; ppem <= strike.last_ppem; ppem++) {
                // indexTablesSize 24 is the 8-byte array entry plus the 16-byte format 1 subtable
                // that follows it.
                eblc.u32(uint32_t(arrays_at + arrays.s.size())).u32(8 + 16).u32(1).u32(0);
                eblc.u8(4).u8(0).u8(4).u8(1).u8(1).zeros(7);  // horizontal line metrics
                eblc.u8(4).u8(0).u8(4).u8(1).u8(1).zeros(7);  // vertical
                eblc.u16(1)
                    .u16(1)
                    .u8(unsigned(ppem))
                    .u8(unsigned(ppem))
                    .u8(unsigned(strike.bit_depth))
                    .u8(1);
                // The additional offset 8 points past this entry to its subtable.
                arrays.u16(1).u16(1).u32(8);
                // Format 1 lists offsets for glyph 1 and one past it, so the image is image_end -
                // image_at bytes. Every ppem of a strike points at the same image.
                arrays.u16(1).u16(1).u32(image_at).u32(0).u32(image_end - image_at);
            }
        }
        tables["EBLC"] = eblc.s + arrays.s;
        tables["EBDT"] = ebdt.s;
    }

    unsigned power_of_tables = 1, log_tables = 0;
    // 9 tables without strikes give power 8 and log 3, so searchRange is 128 and rangeShift is 16.
    while (power_of_tables * 2 <= tables.size())
        power_of_tables *= 2, log_tables++;
    bytes font;
    font.u32(0x00010000).u16(unsigned(tables.size())).u16(16 * power_of_tables).u16(log_tables);
    font.u16(16 * unsigned(tables.size()) - 16 * power_of_tables);
    // The table data starts after the 12-byte header and the 16-byte records.
    uint32_t at = uint32_t(12 + 16 * tables.size());
    std::string data;
    for (const auto& [tag, table] : tables) {  // std::map: the tags in order
        font.s += tag;
        font.u32(checksum(table)).u32(at).u32(uint32_t(table.size()));
        // Each length is written unpadded, while the data is padded so that the next table starts
        // on a four-byte boundary.
        std::string padded = table + std::string((4 - table.size() % 4) % 4, '\0');
        data += padded;
        at += uint32_t(padded.size());
    }
    return font.s + data;
}
