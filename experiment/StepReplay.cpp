/*
 * Runs a document's recorded operations again, as commands sent to a second document. Replay first
 * asks Covers, then starts the target from the source and seeds the shared random source before
 * each command, so that each draws the numbers it drew the first time. A guard puts the seed back
 * on each way out, a stop by onStep included.
 */
#include "experiment/StepReplay.h"

#include <algorithm>

#include "experiment/Random.h"
#include "experiment/lobuDoc.h"
#include "framework/AfxIds.h"
#include "framework/MessageBox.h"
#include "resources/resource.h"

namespace {

// Step messages of a replay are not shown: the steps showed them already.
class CSilentMessageHost : public IMessageHost {
public:
    int ShowMessage(std::string_view, UINT) override { return IDOK; }
};

// Puts the random source back as it was, whatever happens.
class CRandomStateGuard {
public:
    CRandomStateGuard() : m_nState(GetRandomState()) {}
    ~CRandomStateGuard() { SeedRandom(m_nState); }
    CRandomStateGuard(const CRandomStateGuard&) = delete;
    CRandomStateGuard& operator=(const CRandomStateGuard&) = delete;

private:
    std::uint32_t m_nState;
};

} // namespace

bool CStepReplay::Covers(const CLobuDoc& doc) {
    const auto& operations = doc.GetOperations();
    const auto nSteps = std::count_if(operations.begin(), operations.end(),
                                      [](const CLobuDoc::COperation& op) { return !op.bIteration; });
    // A history that begins later, or holds fewer steps than m_nStep, cannot be replayed from step
    // 0.
    return doc.m_nStep >= 0 && doc.GetOperationsFrom() == 0 && nSteps == doc.m_nStep;
}

bool CStepReplay::Replay(const CLobuDoc& doc, CLobuDoc& replay, const std::function<bool()>& onStep) {
    if (!Covers(doc))
        return false;
    CRandomStateGuard guard;
    // Declared before scope, so that it outlives the scope it is handed to.
    CSilentMessageHost silent;
    CMessageHostScope scope(&silent);
    replay.StartAsReplayOf(doc);
    for (const CLobuDoc::COperation& op : doc.GetOperations()) {
        SeedRandom(op.nRandomState);
        replay.OnCmdMsg(op.bIteration ? ID_LLOYD_ITERATION : ID_NEXT_STEP, nullptr);
        if (!onStep())
            return false;
    }
    return true;
}
