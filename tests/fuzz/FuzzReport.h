// What a fuzz target prints about the input that broke it, before it aborts.
#pragma once

#include <cstdio>
#include <string>

// The text in double quotes, bytes outside printable ASCII as \xNN.
inline void PrintQuoted(const std::string& s) {
    std::fputc('"', stderr);
    for (char c : s)
        std::fprintf(stderr, (c >= 32 && c < 127) ? "%c" : "\\x%02x", static_cast<unsigned char>(c));
    std::fputc('"', stderr);
}
