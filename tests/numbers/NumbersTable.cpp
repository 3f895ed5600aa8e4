// Prints the hard cases' report with this build's numbers to and from text: the
// native build's and the WebAssembly build's must be the same bytes.
#include <cstdio>

#include "platform/Numbers.h"
#include "tests/numbers/NumbersCases.h"

int main() {
    const std::string report = NumbersCases::Report(
        [](char* first, char* last, double v, std::chars_format fmt, int nPrecision) {
            return Numbers::ToChars(first, last, v, fmt, nPrecision);
        },
        [](char* first, char* last, double v) { return Numbers::ToChars(first, last, v); },
        [](const char* first, const char* last, float& v) { return Numbers::FromChars(first, last, v); },
        [](const char* first, const char* last, double& v) { return Numbers::FromChars(first, last, v); });
    std::fwrite(report.data(), 1, report.size(), stdout);
    return 0;
}
