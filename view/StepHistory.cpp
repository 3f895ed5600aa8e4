#include "view/StepHistory.h"

#include "experiment/Random.h"
#include "experiment/lobuDoc.h"
#include "framework/AfxIds.h"
#include "framework/MessageBox.h"
#include "resources/resource.h"

namespace {

// The generator's multiplier and its inverse modulo 2^32 (Newton's iteration:
// each round doubles the bits that are right).
constexpr std::uint32_t kMul = 214013u;
constexpr std::uint32_t kAdd = 2531011u;
constexpr std::uint32_t Inverse(std::uint32_t a) {
    std::uint32_t x = a; // right in the lowest 3 bits for any odd a
    for (int i = 0; i < 5; ++i)
        x *= 2u - a * x;
    return x;
}
constexpr std::uint32_t kMulInverse = Inverse(kMul);
static_assert(kMul * kMulInverse == 1u);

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

std::uint32_t CStepHistory::Unwind(std::uint32_t nState, std::uint64_t nDraws) {
    // One draw back is x -> a x + c; n of them by squaring that map.
    std::uint32_t a = kMulInverse, c = 0u - kMulInverse * kAdd;
    std::uint32_t ra = 1u, rc = 0u;
    for (; nDraws != 0; nDraws >>= 1) {
        if (nDraws & 1u) {
            ra *= a;
            rc = a * rc + c;
        }
        c = a * c + c;
        a *= a;
    }
    return ra * nState + rc;
}

void CStepHistory::Observe(const CLobuDoc& doc) {
    const bool bFirst = !m_bSeen;
    m_bSeen = true;
    if (doc.m_nStep == 0) {
        // A fresh experiment (or none yet): its steps are all to come.
        m_starts.clear();
        m_bKnown = true;
        return;
    }
    if (bFirst || !m_bKnown || doc.m_nStep < 0) {
        m_bKnown = false;
        return;
    }
    const auto nStep = static_cast<std::size_t>(doc.m_nStep);
    if (nStep <= m_starts.size()) {
        m_starts.resize(nStep);
    } else if (nStep == m_starts.size() + 1) {
        // Every entry but the first step's one was split with two draws.
        const std::uint64_t nDraws = doc.m_nCentroids > 1 ? static_cast<std::uint64_t>(doc.m_nCentroids) : 0;
        m_starts.push_back(Unwind(GetRandomState(), nDraws));
    } else {
        m_bKnown = false;
    }
}

bool CStepHistory::Covers(const CLobuDoc& doc) const {
    return m_bKnown && doc.m_nStep >= 0 && static_cast<std::size_t>(doc.m_nStep) == m_starts.size();
}

bool CStepHistory::Replay(const CLobuDoc& doc, CLobuDoc& replay, const std::function<bool()>& onStep) const {
    if (!Covers(doc))
        return false;
    CRandomStateGuard guard;
    CSilentMessageHost silent;
    CMessageHostScope scope(&silent);
    replay.m_nWidth = doc.m_nWidth;
    replay.m_nHeight = doc.m_nHeight;
    replay.m_nMaxSteps = doc.m_nMaxSteps;
    replay.m_dThreshold = doc.m_dThreshold;
    replay.SetExhaustiveSearch(doc.IsExhaustiveSearch());
    replay.TakePoints(doc.m_pPoints);
    // The points where the document drew them: where they were at its start.
    replay.m_pPointPix = doc.m_pPointPix;
    for (std::uint32_t nStart : m_starts) {
        SeedRandom(nStart);
        replay.OnCmdMsg(ID_NEXT_STEP, nullptr);
        if (!onStep())
            return false;
    }
    return true;
}
