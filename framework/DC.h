// A drawing surface with the platform's line and text meaning: a line does not
// draw its end point, pen widths are in device units, text is placed by its
// top-left corner on an opaque background.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/AfxTypes.h"

constexpr int PS_SOLID = 0;

class CPen {
public:
    CPen() = default;
    CPen(int nPenStyle, int nWidth, COLORREF crColor) { CreatePen(nPenStyle, nWidth, crColor); }
    CPen(const CPen&) = delete;
    CPen& operator=(const CPen&) = delete;

    BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor);
    // Releases the pen; a released pen is no longer a valid selection.
    void DeleteObject() { m_bCreated = false; }
    bool IsCreated() const { return m_bCreated; }

    int m_nStyle = PS_SOLID;
    int m_nWidth = 1;
    COLORREF m_crColor = RGB(0, 0, 0);

private:
    bool m_bCreated = false;
};

class CDC {
public:
    CDC();
    virtual ~CDC() = default;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // Makes pPen current and returns the pen that was current before. An uncreated
    // pen is not selected, and the current pen stays.
    CPen* SelectObject(CPen* pPen);
    CPen* GetCurrentPen() const { return m_pPen; }

    CPoint MoveTo(int x, int y);
    CPoint MoveTo(CPoint pt) { return MoveTo(pt.x, pt.y); }
    BOOL LineTo(int x, int y);
    BOOL LineTo(CPoint pt) { return LineTo(pt.x, pt.y); }
    BOOL TextOut(int x, int y, std::string_view text);
    // A picture of nWidth x nHeight pixels, row by row, each an index into the
    // palette, with its top-left pixel at (x, y): the pixels a line of one pixel's
    // width per pixel would give. False where the surface has no pictures (the
    // caller draws lines); the current pen and position stay.
    virtual bool DrawPalettePicture(int x, int y, int nWidth, int nHeight, const std::uint8_t* pIndexes,
                                    const COLORREF* pPalette, int nColours);

    bool IsPrinting() const { return m_bPrinting; }

    // Text from now on in the default font times dScale (1: the default itself).
    virtual void SetTextScale(double dScale) { m_dTextScale = dScale; }
    double GetTextScale() const { return m_dTextScale; }
    // The width and height a TextOut of text takes in the current font; where the
    // surface cannot measure, a fixed cell a character.
    virtual CPoint GetTextExtent(std::string_view text) const;

    // A print job's Cancel, asked by a long drawing between pieces of its work.
    // QueryAbort gives TRUE to go on (always, where no job has set a check) and
    // FALSE once the job is cancelled: the drawing then stops where it is.
    void SetAbortProc(std::function<bool()> pfnContinue) { m_pfnContinue = std::move(pfnContinue); }
    BOOL QueryAbort() const { return !m_pfnContinue || m_pfnContinue() ? TRUE : FALSE; }

protected:
    // The surface's drawing: a line from 'from' to 'to' without the end point.
    virtual void DrawLine(CPoint from, CPoint to, const CPen& pen) = 0;
    virtual void DrawText(int x, int y, std::string_view text) = 0;
    virtual void OnSelectPen(const CPen&) {}
    virtual void OnMoveTo(CPoint) {}

    bool m_bPrinting = false;
    double m_dTextScale = 1.0;

private:
    CPen m_stockPen; // the default pen: solid black, one unit
    CPen* m_pPen;
    CPoint m_ptCurrent;
    std::function<bool()> m_pfnContinue;
};

// Remembers every operation, for tests of what a view draws.
class CRecordingDC : public CDC {
public:
    enum class Op { SelectPen, MoveTo, LineTo, TextOut };
    struct Record {
        Op op;
        CPoint pt;         // MoveTo, LineTo, TextOut
        CPoint from;       // LineTo: the current position before it
        int nPenWidth = 0; // LineTo, SelectPen: the pen in use
        COLORREF crPen = 0;
        const CPen* pPen = nullptr; // SelectPen: the pen made current
        std::string text;           // TextOut
    };
    std::vector<Record> records;

protected:
    void DrawLine(CPoint from, CPoint to, const CPen& pen) override;
    void DrawText(int x, int y, std::string_view text) override;
    void OnSelectPen(const CPen& pen) override;
    void OnMoveTo(CPoint pt) override;
};
