/*
 * Builds image files in memory with only zlib's deflate and CRC. Little- and big-endian writers
 * feed the PNG chunk and BMP header builders. Each public maker either makes a well-formed image
 * or writes one whose header claims more than its bytes hold. truecolour_png streams rows through
 * a single deflate stream into one IDAT chunk, taking each row from a callback, so png_of and
 * png_of_zeros share it. bmp_bit_count_8004 patches a header built by bmp_header, so it relies on
 * that function's exact byte layout.
 */
#include "support/images.h"

#include "harness/harness.h"

#include <cstdint>
#include <vector>
#include <zlib.h>

namespace {

// Low byte first; only the low 16 bits of v are written.
void le16(std::string& s, unsigned v) { s += char(v & 0xFF), s += char(v >> 8 & 0xFF); }
void le32(std::string& s, uint32_t v) { le16(s, v & 0xFFFF), le16(s, v >> 16); }
// Most significant byte first, as PNG stores its lengths, sizes and CRCs.
void be32(std::string& s, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        s += char(v >> shift & 0xFF);
}

// A PNG chunk is the data's length, then the 4-byte type and the data, then a CRC over the type
// and data only. For an empty IEND the length is 0 and the CRC covers just the 4 type bytes.
std::string png_chunk(const char* type, const std::string& data)
{
    std::string chunk;
    be32(chunk, uint32_t(data.size()));
    const std::string body = std::string(type, 4) + data;
    chunk += body;
    be32(chunk, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
    return chunk;
}

const std::string PNG_SIGNATURE = "\x89PNG\r\n\x1a\n";

std::string png_header(int width, int height, int colour_type)
{
    std::string ihdr;
    be32(ihdr, uint32_t(width));
    be32(ihdr, uint32_t(height));
    // Bit depth 8, the given colour type, then compression, filter and interlace all 0.
    ihdr += char(8), ihdr += char(colour_type), ihdr += std::string(3, '\0');
    return PNG_SIGNATURE + png_chunk("IHDR", ihdr);
}

// BITMAPFILEHEADER and BITMAPINFOHEADER for an image of the given form.
std::string bmp_header(int width, int height, unsigned bit_count, uint32_t compression,
                       uint32_t colours, uint32_t data_size)
{
    // The pixels start after the 14-byte file header, the 40-byte info header and 4 bytes for each
    // palette entry: 16 colours put them at 118.
    const uint32_t offset = 14 + 40 + 4 * colours;
    std::string s = "BM";
    le32(s, offset + data_size);
    le32(s, 0);
    le32(s, offset);
    le32(s, 40);
    le32(s, uint32_t(width));
    le32(s, uint32_t(height));
    le16(s, 1);
    le16(s, bit_count);
    le32(s, compression);
    le32(s, data_size);
    le32(s, 2835), le32(s, 2835);
    le32(s, colours), le32(s, 0);
    for (uint32_t k = 0; k < colours; k++)
        le32(s, k * 0x00101010u);
    return s;
}

template <typename rows>
std::string truecolour_png(int width, int height, rows row)
{
    z_stream z = {};
    if (deflateInit(&z, 9) != Z_OK)
        harness_fail("deflateInit");
    std::string compressed, line;
    std::vector<Bytef> out(1 << 16);
    // One pass past the last row feeds no input with Z_FINISH, so the stream is closed and its
    // tail written out.
    for (int y = 0; y <= height; y++) {
        // Each row is prefixed by filter byte 0, so the decoder takes its bytes as they are.
        line = y < height ? std::string(1, '\0') + row(y) : std::string();
        z.next_in = reinterpret_cast<Bytef*>(line.data());
        z.avail_in = uInt(line.size());
        const int flush = y < height ? Z_NO_FLUSH : Z_FINISH;
        // A full output buffer means deflate may have more to give, so it is called again until
        // some room is left over.
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            deflate(&z, flush);
            compressed.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    // Colour type 2 means three bytes a pixel, matching the rows.
    return png_header(width, height, 2) + png_chunk("IDAT", compressed) + png_chunk("IEND", "");
}

}  // namespace

std::string gif_cut_in_extension()
{
    std::string s = "GIF89a";
    le16(s, 16), le16(s, 16);
    // Flags, background index and aspect are all 0, so there is no global colour table.
    s += std::string(3, '\0');
    // 13 bytes of header and screen, then 2 more with nothing after them: 15 in all.
    return s + "\x21\xf9";
}

std::string gif_claiming(int width, int height)
{
    std::string s = "GIF89a";
    le16(s, unsigned(width)), le16(s, unsigned(height));
    s += std::string(3, '\0');
    // An image descriptor at the origin with the claimed size and zero flags, so there is no local
    // colour table.
    s += ',';
    le16(s, 0), le16(s, 0), le16(s, unsigned(width)), le16(s, unsigned(height));
    s += '\0';
    // LZW minimum code size 2, one block: a clear code and the end code
    return s + std::string("\x02\x02\x4c\x01\x00;", 6);
}

std::string bmp_rle_claiming(int width, int height)
{
    // RLE8: an end-of-bitmap escape straight away
    const std::string data("\x00\x01", 2);
    // Compression 1 with a full 256-entry palette; the data size counts only the two escape bytes.
    return bmp_header(width, height, 8, 1, 256, uint32_t(data.size())) + data;
}

// Rows of truecolour pixels, each after its filter byte 0, deflated one
// row at a time; row(y) gives row y's pixels.
std::string png_of(int width, int height, const std::string& rgb)
{
    const size_t row = size_t(width) * 3;
    return truecolour_png(width, height, [&](int y) { return rgb.substr(size_t(y) * row, row); });
}

std::string ppm_of(int width, int height, const std::string& rgb)
{
    return "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n" + rgb;
}

std::string png_of_zeros(int width, int height)
{
    const std::string zeros(size_t(width) * 3, '\0');
    // Every row is the same zero string, so deflate shrinks it to very little.
    return truecolour_png(width, height, [&](int) { return zeros; });
}

std::string png_cut_after_text()
{
    // An 8 x 14 greyscale header and one tEXt chunk, with no IDAT or IEND. The 20-byte length
    // keeps the NUL between the 7-byte keyword and the 12-byte text.
    return png_header(8, 14, 0) + png_chunk("tEXt", std::string("Comment\0made by hand", 20));
}

std::string pcx_width_minus_one()
{
    // a 4 x 2 image of 4 planes of 1 bit, its header's Xmax then made -2
    std::string s;
    s += char(10), s += char(5), s += char(1), s += char(1);  // PCX 3.0, RLE, 1 bit a plane
    le16(s, 0), le16(s, 0), le16(s, 0xFFFE), le16(s, 1);      // Xmin, Ymin, Xmax, Ymax
    le16(s, 72), le16(s, 72);
    for (int k = 0; k < 16; k++)
        s += char(k * 16), s += char(k * 16), s += char(k * 16);
    s += '\0';
    s += char(4);  // planes
    le16(s, 2);    // bytes a line a plane
    le16(s, 1);
    // Pads the header to 128 bytes. The 16 bytes after it are the pixel data: 4 planes of 2 bytes
    // on 2 rows.
    s += std::string(128 - s.size(), '\0');
    return s + std::string(16, '\x55');
}

std::string bmp_bit_count_8004()
{
    // 4 x 2 pixels of 4 bits: rows of 4 bytes
    std::string s = bmp_header(4, 2, 4, 0, 16, 8) + std::string(8, '\x12');
    // Bytes 28 and 29 are the bit count field. That offset is 2 for BM, 12 for the file header's
    // three 32-bit fields, 4 for the info size, 8 for width and height and 2 for planes.
    s[28] = '\x04', s[29] = '\x80';
    return s;
}

std::string bmp_pixels_past_palette()
{
    // Rows of 4 one-byte pixels need no padding, so 14 rows take 56 bytes.
    return bmp_header(4, 14, 8, 0, 2, 4 * 14) + std::string(4 * 14, char(200));
}
