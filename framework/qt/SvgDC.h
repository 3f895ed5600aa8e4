// A drawing surface that writes SVG: the same pixels as the Qt surface, each
// pen's lines as one filled path of pixel runs, text as SVG text on its white
// cell. Shown at its own size, it looks as the window does.
#pragma once

#include <string>

#include "framework/DC.h"

class CSvgDC : public CDC {
public:
    CSvgDC(int nWidth, int nHeight);

    // The whole document: header, white background, everything drawn so far.
    std::string GetSvg();
    CPoint GetTextExtent(std::string_view text) const override;

protected:
    void DrawLine(CPoint from, CPoint to, const CPen& pen) override;
    void DrawText(int x, int y, std::string_view text) override;

private:
    void FlushPath();

    int m_nWidth;
    int m_nHeight;
    std::string m_strBody;
    std::string m_strPath; // the open path's data
    COLORREF m_crPath = 0;
};
