/*
 * Keeps the state every surface shares, namely the current pen and position, and leaves the output
 * to virtual hooks. The public calls update that state and pass the hooks device positions and the
 * pen; the recording surface turns each hook call into a record, in call order.
 */
#include "framework/DC.h"

BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor) {
    m_nStyle = nPenStyle;
    m_nWidth = nWidth;
    m_crColor = crColor;
    m_bCreated = true;
    return TRUE;
}

CDC::CDC() : m_stockPen(PS_SOLID, 1, RGB(0, 0, 0)), m_pPen(&m_stockPen) {}

CPen* CDC::SelectObject(CPen* pPen) {
    // A refused pen gives null, not the current pen; handing that null back later to restore the
    // old pen changes nothing.
    if (!pPen || !pPen->IsCreated())
        return nullptr;
    CPen* pOld = m_pPen;
    m_pPen = pPen;
    OnSelectPen(*pPen);
    return pOld;
}

CPoint CDC::MoveTo(int x, int y) {
    const CPoint old = m_ptCurrent;
    m_ptCurrent = CPoint(x, y);
    OnMoveTo(m_ptCurrent);
    return old;
}

BOOL CDC::LineTo(int x, int y) {
    const CPoint to(x, y);
    DrawLine(m_ptCurrent, to, *m_pPen);
    m_ptCurrent = to;
    return TRUE;
}

BOOL CDC::TextOut(int x, int y, std::string_view text) {
    DrawText(x, y, text);
    return TRUE;
}

CPoint CDC::GetTextExtent(std::string_view text) const {
    constexpr double kCellWidth = 7, kCellHeight = 16;
    // Fractions are cut off: three characters at scale 1.5 give 31 (from 31.5) by 24.
    return CPoint(static_cast<int>(kCellWidth * m_dTextScale * static_cast<double>(text.size())),
                  static_cast<int>(kCellHeight * m_dTextScale));
}

void CRecordingDC::DrawLine(CPoint from, CPoint to, const CPen& pen) {
    // Width and colour are copied, so the record keeps them if the pen is created anew later.
    Record r{Op::LineTo, to, from, pen.m_nWidth, pen.m_crColor, &pen, {}};
    records.push_back(r);
}

void CRecordingDC::DrawText(int x, int y, std::string_view text) {
    Record r{Op::TextOut, CPoint(x, y), {}, 0, 0, nullptr, std::string(text)};
    records.push_back(r);
}

void CRecordingDC::OnSelectPen(const CPen& pen) {
    Record r{Op::SelectPen, {}, {}, pen.m_nWidth, pen.m_crColor, &pen, {}};
    records.push_back(r);
}

void CRecordingDC::OnMoveTo(CPoint pt) {
    Record r{Op::MoveTo, pt, {}, 0, 0, nullptr, {}};
    records.push_back(r);
}

bool CDC::DrawPalettePicture(int, int, int, int, const std::uint8_t*, const COLORREF*, int) {
    return false;
}
