// lobu-run's pictures of a view's document, by the window's own picture writer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "view/PictureFormat.h"

class CLobuView;

// Draws the view into an image of its window's client size and encodes it into
// contents; with bCells, over the codebook's cells. Reports failures, naming
// path, on standard error and returns false.
bool DrawPicture(CLobuView& view, PictureFormat format, const std::string& path, bool bCells,
                 std::string& contents);

// An animated GIF of the steps as they run: a frame after each step, as the
// window's Export makes it.
class CStepAnimation {
public:
    virtual ~CStepAnimation() = default;
    // Reports failures, naming the file, on standard error and returns false.
    virtual bool AddStep(CLobuView& view) = 0;
    virtual bool Finish(std::string& contents) = 0;
};
// Null, said on standard error, where this build cannot draw.
std::unique_ptr<CStepAnimation> StartAnimation(const std::string& path, bool bCells, int nFrameMs);

// Grey levels (0-255, row by row) encoded as a PNG; reports failures, naming path.
bool EncodeGreyPng(const std::int32_t* pLevels, std::int32_t nWidth, std::int32_t nHeight,
                   const std::string& path, std::string& contents);
// The language the pictures' texts are drawn in: "ro" (as written) or "en"; false
// when it cannot be had.
bool UsePictureLanguage(const std::string& lang);
// Makes images readable as data where this build reads them (SignalSource).
void InstallImageReader();
