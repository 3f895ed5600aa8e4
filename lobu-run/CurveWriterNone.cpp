// Pictures need Qt; this build has none. The CSV curve works all the same.
#include <cstdio>

#include "lobu-run/CurveWriter.h"

bool CanWritePictures() {
    return false;
}

bool DrawCurvePicture(const CurveData&, CurveFormat, const std::string& path, std::string&) {
    std::fprintf(stderr, "lobu-run: cannot write %s: this build has no picture output\n", path.c_str());
    return false;
}
