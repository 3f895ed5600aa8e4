// Replaying a document's steps exactly in a document of its own, from the random
// source's state as each step began, which the document keeps for Undo.
#pragma once

#include <functional>

class CLobuDoc;

class CStepReplay {
public:
    // Whether steps 1 to the document's current step, and the iterations between
    // them, are all known.
    static bool Covers(const CLobuDoc& doc);

    // Replays doc's steps in replay, a fresh document: the same points, parameters
    // and plotting area at step 0, then each step and iteration from its recorded
    // start. onStep runs after each; false from it stops the replay. The step messages are
    // not shown, and the random source is left as it was. False when stopped or
    // when the steps are not known.
    static bool Replay(const CLobuDoc& doc, CLobuDoc& replay, const std::function<bool()>& onStep);
};
