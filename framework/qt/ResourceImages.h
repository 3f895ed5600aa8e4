// Pictures of the resources: toolbar buttons from the palette cells, and the two
// icons, drawn here at start-up.
#pragma once

#include <QIcon>
#include <QImage>

#include "framework/AfxTypes.h"

struct CToolBarDef;

// Cell nCell of a toolbar's image strip; the button face is transparent.
QImage AfxToolBarCellImage(const CToolBarDef& def, int nCell);
// A pixel image as an icon that stays sharp on a scaled screen: copies at whole
// multiples of its size, every pixel a block (no smoothing).
QIcon AfxPixelIcon(const QImage& img);
// Icon 128 (the application) or 129 (a document: a page of text), at 32 and 16 pixels.
QIcon AfxLoadIcon(UINT nIDResource);
