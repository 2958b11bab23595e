// Case in ASCII only: the names, markers and tags the tools look for are
// ASCII, and the C library's case functions follow the locale.
#pragma once

#include <string>
#include <string_view>

inline char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }
inline char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }
inline bool ascii_letter(char c) { return ascii_lower(c) >= 'a' && ascii_lower(c) <= 'z'; }
inline bool ascii_alnum(char c) { return (c >= '0' && c <= '9') || ascii_letter(c); }

inline std::string lower_ascii(std::string_view s)
{
    std::string lower(s);
    for (char& c : lower)
        c = ascii_lower(c);
    return lower;
}

inline std::string upper_ascii(std::string_view s)
{
    std::string upper(s);
    for (char& c : upper)
        c = ascii_upper(c);
    return upper;
}

inline bool same_ignoring_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t k = 0; k < a.size(); k++)
        if (ascii_lower(a[k]) != ascii_lower(b[k]))
            return false;
    return true;
}

inline bool starts_ignoring_case(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && same_ignoring_case(s.substr(0, prefix.size()), prefix);
}
