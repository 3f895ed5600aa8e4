// The parameter exchange end to end: three random field texts typed into the
// parameter dialog through the batch runner's own exchange, then a step and a
// paint. Either the experiment starts with values inside the dialog's ranges, as
// the dialog's rules read the texts, or one message explains the refusal and the
// document is left as it was.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "experiment/lobuDoc.h"
#include "framework/DC.h"
#include "framework/DataExchangeRules.h"
#include "framework/MessageBox.h"
#include "lobu-run/ParamsExchange.h"
#include "resources/resource.h"
#include "tests/fuzz/FuzzReport.h"
#include "view/lobuView.h"

namespace {

class CFixedWindow : public IViewWindow {
public:
    CRect GetClientRect() const override { return {0, 0, 64, 48 + CLobuView::kStatusHeight}; }
    void Invalidate() override {}
};

class CNullDC : public CDC {
protected:
    void DrawLine(CPoint, CPoint, const CPen&) override {}
    void DrawText(int, int, std::string_view) override {}
};

[[noreturn]] void Fail(const char* what, const ParamsTexts& t) {
    std::fprintf(stderr, "%s for texts", what);
    for (const auto* f : {&t.points, &t.maxSteps, &t.threshold}) {
        if (!*f) {
            std::fprintf(stderr, " (untouched)");
            continue;
        }
        std::fputc(' ', stderr);
        PrintQuoted(**f);
    }
    std::fprintf(stderr, "\n");
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // The first byte says which fields are typed into; the rest, split at '\n', are the texts.
    ParamsTexts texts;
    std::optional<std::string>* fields[] = {&texts.points, &texts.maxSteps, &texts.threshold};
    std::vector<std::string> parts(1);
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == '\n' && parts.size() < 3)
            parts.emplace_back();
        else
            parts.back() += static_cast<char>(data[i]);
    }
    for (std::size_t f = 0; f < 3; ++f)
        if (data[0] & (1u << f))
            *fields[f] = f < parts.size() ? parts[f] : std::string();

    CLobuDoc doc;
    doc.SetTitle("Lobu1");
    CLobuView view;
    CFixedWindow window;
    view.SetWindow(&window);
    doc.AddView(&view);
    CNullDC dc;
    view.OnDraw(&dc);

    // A field left alone holds what the dialog opened with: the document's values.
    const std::int32_t nOldPoints = doc.m_nPoints, nOldSteps = doc.m_nMaxSteps;
    const double dOldThreshold = doc.m_dThreshold;
    const std::string opened[] = {AfxFormatInteger(nOldPoints), AfxFormatInteger(nOldSteps),
                                  AfxFormatReal(dOldThreshold)};

    std::vector<std::string> messages;
    const bool bStarted = StartExperimentWith(doc, texts, messages);
    if (!doc.IsConsistent())
        Fail("document inconsistent after the exchange", texts);

    std::string shown[3];
    for (std::size_t f = 0; f < 3; ++f)
        shown[f] = AfxExchangeText(fields[f]->value_or(opened[f]));
    const auto points = AfxParseInteger(shown[0]);
    const auto steps = AfxParseInteger(shown[1]);
    const auto threshold = AfxParseReal(shown[2]);
    const bool bValid =
        points && *points >= 2 && *points <= 10000 && steps && *steps >= 1 && *steps <= 100 && threshold;

    if (bStarted != bValid)
        Fail(bStarted ? "accepted texts the rules refuse" : "refused texts the rules accept", texts);
    if (!bStarted) {
        if (messages.size() != 1)
            Fail("a refusal without exactly one message", texts);
        if (doc.m_bExperiment || doc.m_nPoints != nOldPoints || doc.m_nMaxSteps != nOldSteps ||
            std::memcmp(&doc.m_dThreshold, &dOldThreshold, sizeof(double)) != 0 || doc.m_nCentroids != 0)
            Fail("a refused exchange changed the document", texts);
        view.OnDraw(&dc);
        return 0;
    }
    if (!messages.empty())
        Fail("an accepted exchange showed a message", texts);
    if (doc.m_nPoints != *points || doc.m_nMaxSteps != *steps ||
        std::memcmp(&doc.m_dThreshold, &*threshold, sizeof(double)) != 0)
        Fail("the document holds other values than the texts say", texts);

    // The experiment runs and paints: a step or two, each leaving the document consistent.
    CRecordingMessageHost stepMessages;
    CMessageHostScope scope(&stepMessages);
    for (int s = 0; s < 2; ++s) {
        doc.OnCmdMsg(ID_NEXT_STEP, nullptr);
        const std::int32_t nExpected = doc.m_nStep == 0 ? 0 : std::int32_t(1) << (doc.m_nStep - 1);
        if (!doc.IsConsistent() || doc.m_nCentroids != nExpected)
            Fail("document inconsistent after a step", texts);
        view.OnDraw(&dc);
    }
    return 0;
}
