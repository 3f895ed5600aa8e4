// Picture output needs the Qt drawing surface; this build has none.
#include <cstdio>

#include "lobu-run/PictureWriter.h"

// Leaves contents untouched; the false result keeps CBatchRun::Put from writing anything to path.
bool DrawPicture(CLobuView&, PictureFormat, const std::string& path, bool, std::string&) {
    std::fprintf(stderr, "lobu-run: cannot write %s: this build has no picture output\n", path.c_str());
    return false;
}

// Null makes CBatchRun::Start fail, so a GIF is refused before any step runs.
std::unique_ptr<CStepAnimation> StartAnimation(const std::string& path, bool, int) {
    std::fprintf(stderr, "lobu-run: cannot write %s: this build has no picture output\n", path.c_str());
    return nullptr;
}

bool EncodeGreyPng(const std::int32_t*, std::int32_t, std::int32_t, const std::string& path, std::string&) {
    std::fprintf(stderr, "lobu-run: cannot write %s: this build has no picture output\n", path.c_str());
    return false;
}

void InstallImageReader() {}
// Accepts any language, as no text is drawn here.
bool UsePictureLanguage(const std::string&) {
    return true;
}
