// Fixed-point numbers as printf's "%.Nf" prints them, without printf's cost: the writers print
// hundreds of thousands of them per track.
#pragma once
#include <charconv>
#include <cstdio>
#include <string>

namespace zs::convert {

inline void AppendFixed(std::string& out, double value, int decimals) {
    char buf[400];
    const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (result.ec == std::errc()) {
        out.append(buf, result.ptr);
        return;
    }
    const int n = std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    if (n > 0) out.append(buf, static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1);
}

inline void AppendInt(std::string& out, long long value) {
    char buf[32];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, result.ptr);
}

inline void AppendTwoDigits(std::string& out, int value) {
    if (value >= 0 && value < 10) out += '0';
    AppendInt(out, value);
}

}  // namespace zs::convert
