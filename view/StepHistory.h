// What a view needs to replay its document's steps exactly: the random source's
// state as each step began. The source is the program's one, shared by all
// documents, so it is read back from each step's end, when the step's own draws
// (two per entry it splits) are known.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class CLobuDoc;

class CStepHistory {
public:
    // At every update of a view of doc: a new step is recorded, a step taken back
    // forgotten; anything else (an experiment opened part-way) leaves the steps unknown.
    void Observe(const CLobuDoc& doc);
    // Whether steps 1 to the document's current step are all known.
    bool Covers(const CLobuDoc& doc) const;

    // Replays doc's steps in replay, a fresh document: the same points, parameters
    // and plotting area at step 0, then each step from its recorded start. onStep
    // runs after each step; false from it stops the replay. The step messages are
    // not shown, and the random source is left as it was. False when stopped or
    // when the steps are not known.
    bool Replay(const CLobuDoc& doc, CLobuDoc& replay, const std::function<bool()>& onStep) const;

    // The state before nDraws draws that led to nState.
    static std::uint32_t Unwind(std::uint32_t nState, std::uint64_t nDraws);

private:
    std::vector<std::uint32_t> m_starts; // the state as step k + 1 began
    bool m_bSeen = false;
    bool m_bKnown = false;
};
