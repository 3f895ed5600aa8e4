// The pictures of a view, one writer for the window's Export and for lobu-run:
// a PNG is exactly what the window shows for the same client area (the cells
// included when the view shows them); an SVG has the same pixels and text.
#pragma once

#include <QImage>
#include <string>

#include "view/PictureFormat.h"

class CLobuView;

// Whether a picture of the view's client area in the format (its cells too, when
// shown), or an animation's frames, can be made in the memory there is: asked
// before anything of it is made, so that a picture too large is refused, not
// killed by the kernel. False, with why, when not.
bool PictureFits(CLobuView& view, PictureFormat format, std::string& why);
bool AnimationFits(CLobuView& view, std::string& why);

// Paints the view's client area into image as its window would. False, with why,
// when the area is empty, too large or its memory cannot be had.
bool PaintPicture(CLobuView& view, QImage& image, std::string& why);

// Draws the view into contents in the format; false, with why, on failure.
bool EncodePicture(CLobuView& view, PictureFormat format, std::string& contents, std::string& why);

// The animation of the view's steps from step 1 to its document's current step,
// replayed exactly at the view's size and with its cells when shown: one frame a
// step, each nFrameMs long. False, with why, when the steps are not known (an
// experiment opened part-way) or the animation cannot be made.
bool EncodeAnimation(CLobuView& view, int nFrameMs, std::string& contents, std::string& why);
