// Taking a fuzzer's bytes apart: numbers first, whatever is left as text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct fuzz_input {
    const uint8_t* data;
    size_t size;

    uint8_t byte() { return size ? (size--, *data++) : 0; }
    // Two statements: the operands of | are evaluated in no fixed order, so
    // one expression would read one seed differently under two compilers.
    uint16_t word()
    {
        const uint16_t low = byte();
        return uint16_t(low | byte() << 8);
    }
    std::string rest() { return std::string(reinterpret_cast<const char*>(data), size); }
    std::string take(size_t n)
    {
        n = n < size ? n : size;
        std::string s(reinterpret_cast<const char*>(data), n);
        data += n, size -= n;
        return s;
    }
};
