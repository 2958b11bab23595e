// A gap's share of a line's spare pixels: spare / gaps, the gaps still to
// come. The handheld's ARM has no divide instruction, and the library's
// division costs tens of instructions a gap; a multiply by a rounded-up
// reciprocal of 2^24 gives the same quotient for every 16-bit spare and
// 8-bit count.
#pragma once

#include <array>
#include <cstdint>

namespace gap_share_detail {

constexpr std::array<uint32_t, 256> reciprocals = [] {
    std::array<uint32_t, 256> r{};
    for (uint32_t g = 1; g < 256; g++)
        r[g] = ((uint32_t{1} << 24) + g - 1) / g;
    return r;
}();

}  // namespace gap_share_detail

// gaps above 0. The reciprocal m exceeds 2^24 / gaps by e / gaps with
// e < gaps, so spare * m / 2^24 exceeds the exact quotient by less than
// spare * e / 2^24 / gaps < 1 / gaps: never up to the next integer.
inline uint16_t gap_share(uint16_t spare, uint8_t gaps)
{
    return static_cast<uint16_t>((uint64_t{spare} * gap_share_detail::reciprocals[gaps]) >> 24);
}
