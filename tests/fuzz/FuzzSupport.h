#pragma once

// What the fuzz targets share: a failure that libFuzzer counts as a crash and
// a private working directory for the settings files. No display and no font:
// the targets reach the game through the wire's messages, the pieces and the
// network layer.

#include "support/TempFolder.h"

#include <cctype>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// An expectation about the game that an input broke: abort, so libFuzzer keeps
// the input as a crash and the replay test fails.
#define FUZZ_CHECK(condition, ...)                                                                   \
    do {                                                                                             \
        if (!(condition)) {                                                                          \
            std::fprintf(stderr, "%s:%d: expectation failed: %s\n", __FILE__, __LINE__, #condition); \
            std::fprintf(stderr, __VA_ARGS__);                                                       \
            std::fputc('\n', stderr);                                                                \
            std::abort();                                                                            \
        }                                                                                            \
    } while (0)

inline std::string Bytes(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// The reference the targets check the game against: an int read as a stream
// or a formatted read takes one (whitespace, an optional sign, decimal digits),
// written out by hand; `fallback` when there are no digits or it does not fit.
inline int ReadIntOr(const std::string& text, int fallback) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return fallback;
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) return fallback;
    }
    value = negative ? -value : value;
    return value < INT_MIN || value > INT_MAX ? fallback : static_cast<int>(value);
}

// The settings files are read from the working directory: each process gets
// an empty one of its own, removed when it exits normally.
inline void EnterPrivateDirectory() {
    static TempFolder folder("kestrova-fuzz");
}

// Writes the bytes as the whole file, replacing it.
inline void WriteFile(const char* name, const std::string& bytes) {
    FUZZ_CHECK(WriteWholeFile(name, bytes), "cannot write %s", name);
}
