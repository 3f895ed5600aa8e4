// What the document tests compare and how they start: a document's whole state, a
// command's enabled state, a seeded experiment through the parameter dialog.
#pragma once

#include <memory>
#include <string>

#include "TestSupport.h"
#include "framework/CmdRouting.h"
#include "tests/gui/DocSnapshot.h"
#include "view/lobuView.h"

namespace doctest {

// Everything the window shows of a document and everything a next step reads.
struct State {
    explicit State(const CLobuDoc& doc)
        : snapshot(doc), links(*doc.GetLinkOrder()), status(CLobuView::StatusText(doc)) {}
    // bLiveOnly: only what the next step reads and the window shows, as DocSnapshot has it.
    std::string Diff(const State& o, bool bLiveOnly = false) const {
        std::string d = snapshot.Diff(o.snapshot, bLiveOnly);
        if (!d.empty())
            return d;
        if (links != o.links)
            return "links";
        return status == o.status ? std::string() : "status line";
    }
    shelltest::DocSnapshot snapshot;
    CStepArray<std::int32_t> links;
    std::string status;
};

inline bool Enabled(CLobuDoc& doc, UINT nID) {
    return AfxQueryCommand({&doc}, nID).m_bEnabled;
}

// A seeded experiment on a 640 x 480 area.
inline std::unique_ptr<CLobuDoc> NewExperiment(CTestHosts& hosts, const char* points, const char* steps,
                                               const char* threshold) {
    auto doc = std::make_unique<CLobuDoc>();
    doc->m_nWidth = 640;
    doc->m_nHeight = 480;
    hosts.AcceptParams(points, steps, threshold);
    doc->OnNewExperiment();
    return doc;
}

} // namespace doctest
