/*
 * Looks up dialog templates in a built-in table and converts their font-based units to pixels.
 */
#include "framework/DialogTemplate.h"

#include <algorithm>
#include <cstdlib>

#include "resources/resource.h"

namespace {
#include "resources/DialogTemplates.inc"

// Multiplies and divides, rounding half away from zero.
int MulDiv(int a, int b, int c) {
    const long long p = static_cast<long long>(a) * b;
    // Adding half the divisor to the magnitude rounds: 7 * 6 / 4 is 42 + 2 = 44, giving 11, and -7
    // gives -11.
    const long long q = (std::llabs(p) + c / 2) / c;
    return static_cast<int>(p < 0 ? -q : q);
}
} // namespace

const DialogTemplate* AfxFindDialogTemplate(UINT nIDTemplate) {
    const auto it = std::find_if(std::begin(kDialogTemplates), std::end(kDialogTemplates),
                                 [nIDTemplate](const DialogTemplate& t) { return t.nID == nIDTemplate; });
    return it == std::end(kDialogTemplates) ? nullptr : it;
}

int AfxDialogUnitsToPixelsX(int nUnits, int nBaseX) {
    return MulDiv(nUnits, nBaseX, 4);
}
int AfxDialogUnitsToPixelsY(int nUnits, int nBaseY) {
    return MulDiv(nUnits, nBaseY, 8);
}
int AfxAverageCharWidth(int nWidthOfAlphabet) {
    // Dividing by 26 gives twice the average: 338 becomes 13, then 14 / 2 = 7.
    return (nWidthOfAlphabet / 26 + 1) / 2;
}
