// What a run shows as it goes: the batch window whose repaints print the status
// lines, the step's messages on standard output, a save's on standard error, the
// surface that only measures, the progress on a terminal, and the error lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "experiment/files/SignalRebuild.h"
#include "experiment/files/SignalSource.h"
#include "experiment/lobuDoc.h"
#include "framework/DC.h"
#include "framework/MessageBox.h"
#include "framework/View.h"
#include "view/lobuView.h"

// The window the batch view lives in: a fixed client area. A repaint request
// during a step prints what the window would show.
class CBatchWindow : public IViewWindow {
public:
    CBatchWindow(CLobuDoc& doc, std::int32_t nWidth, std::int32_t nHeight, bool bDump, bool bSquaredError)
        : m_doc(doc), m_rect{0, 0, nWidth, nHeight + CLobuView::kStatusHeight}, m_bDump(bDump),
          m_bSquaredError(bSquaredError) {}

    CRect GetClientRect() const override { return m_rect; }
    void Invalidate() override {
        if (m_bInStep)
            PrintState();
    }
    void SetInStep(bool b) { m_bInStep = b; }

private:
    void PrintState() const {
        std::string out = CLobuView::StatusText(m_doc);
        out += '\n';
        if (m_bSquaredError) {
            out += "mean squared error ";
            AppendNumber(out, m_doc.m_dSquaredError, 17);
            out += '\n';
        }
        if (m_bDump) {
            for (std::int32_t k = 0; k < m_doc.m_nCentroids; ++k) {
                out += "centroid " + std::to_string(k);
                for (float v : {m_doc.m_pCodebook[k].x, m_doc.m_pCodebook[k].y}) {
                    out += ' ';
                    AppendNumber(out, static_cast<double>(v), 9);
                }
                out += '\n';
            }
            for (std::int32_t j = 0; j < m_doc.m_nPoints; ++j)
                out +=
                    "assign " + std::to_string(j) + ' ' + std::to_string(m_doc.m_pPoints[j].nCentroid) + '\n';
        }
        std::fwrite(out.data(), 1, out.size(), stdout);
    }
    // With nDigits significant digits, as %.*g prints it.
    static void AppendNumber(std::string& out, double v, int nDigits) {
        char buf[64];
        const auto res = Numbers::ToChars(buf, buf + sizeof buf, v, std::chars_format::general, nDigits);
        out.append(buf, res.ptr);
    }

    CLobuDoc& m_doc;
    CRect m_rect;
    bool m_bDump;
    bool m_bSquaredError;
    bool m_bInStep = false;
};

// Step messages go to standard output, one line each, where the box would open.
class CStdoutMessageHost : public IMessageHost {
public:
    int ShowMessage(std::string_view text, UINT) override {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
        return IDOK;
    }
};

// A failed save says why on standard error.
class CStderrMessageHost : public IMessageHost {
public:
    int ShowMessage(std::string_view text, UINT) override {
        std::fprintf(stderr, "lobu-run: %.*s\n", static_cast<int>(text.size()), text.data());
        return IDOK;
    }
};

// A surface that draws nothing; it measures the status line as the window does, for the plotting area.
class CNullDC : public CDC {
protected:
    void DrawLine(CPoint, CPoint, const CPen&) override {}
    void DrawText(int, int, std::string_view) override {}
};

// Progress on standard error while it is a terminal.
void ShowProgressOnATerminal();
// The signal rebuilt from the document's codebook; false without one.
bool RebuildSignal(const CLobuDoc& doc, SignalRebuild::Rebuilt& rebuilt);
const char* FigureName(SignalSource::Kind kind);
// "lobu-run: " and the text, a line on standard error.
void PrintError(const std::string& text);
// An output refused, naming it and why.
void PrintCannotWrite(const std::string& path, const std::string& reason);
