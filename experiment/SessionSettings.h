// What the program's settings ask of its documents and views, in one object: the
// application keeps it (read from its settings file, changed by its menus) and hands
// it to each document and view it makes; one made without it reads the defaults.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

struct CSessionSettings {
    // The pause between the steps of a run, in milliseconds.
    static constexpr int kDefaultRunPace = 100;
    int nRunPace = kDefaultRunPace;
    // When the iterations of a codebook size stop in an LBG run: after nLbgCap of them,
    // when the squared error reached 0, or when it fell by no more than dLbgEpsilon of
    // its new value (a rise included).
    static constexpr double kDefaultLbgEpsilon = 0.001;
    static constexpr int kDefaultLbgCap = 100;
    double dLbgEpsilon = kDefaultLbgEpsilon;
    int nLbgCap = kDefaultLbgCap;
    // A bound in bytes on the codebook's arrays, in place of the memory a step has as
    // it starts (CLobuDoc::StepFits); 0: that memory.
    std::uint64_t nCodebookBudget = 0;
    // What a new window shows (CLobuView).
    struct CNewViews {
        bool bCells = false;
        bool bFit = false;
        bool bLargeMarkers = false;
        bool bPhases = false;
        bool bWideLinks = false;
        bool bLargeText = false;
        bool bThinRings = false;
    } newViews;

    // A pace below 0 is none.
    void SetRunPace(int nMilliseconds) { nRunPace = std::max(nMilliseconds, 0); }
    // An epsilon that is not a finite number of 0 or more is the default's.
    void SetLbgRule(double dEpsilon, int nCap) {
        dLbgEpsilon = std::isfinite(dEpsilon) && dEpsilon >= 0.0 ? dEpsilon : kDefaultLbgEpsilon;
        nLbgCap = std::max(nCap, 0);
    }

    // What a document or view made alone reads.
    static const CSessionSettings& Defaults() {
        static const CSessionSettings kDefaults;
        return kDefaults;
    }
};
