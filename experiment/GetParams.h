// The parameter dialog: number of points, step limit and mean-error threshold.
#pragma once

#include <cstdint>
#include <string>

#include "experiment/starts/CodebookStart.h"
#include "experiment/starts/Distributions.h"

#include "framework/Dialog.h"
#include "resources/resource.h"

class CGetParams : public CDialog {
public:
    enum { IDD = IDD_GETPARAMS };
    explicit CGetParams(void* pParent = nullptr) : CDialog(IDD, pParent) {}

    int m_nPoints = 0;
    int m_nSteps = 0;
    double m_dThreshold = 0.0;

protected:
    CGetParams(UINT nIDTemplate, void* pParent) : CDialog(nIDTemplate, pParent) {}
    void DoDataExchange(CDataExchange* pDX) override;
};

// The same parameters and the seed the points come from: the calendar time a new
// experiment would otherwise take from the clock.
class CSeedParams : public CGetParams {
public:
    explicit CSeedParams(void* pParent = nullptr) : CGetParams(IDD_SEEDPARAMS, pParent) {}

    std::uint32_t m_nSeed = 0;

protected:
    CSeedParams(UINT nIDTemplate, void* pParent) : CGetParams(nIDTemplate, pParent) {}
    void DoDataExchange(CDataExchange* pDX) override;
};

// How the codebook starts again on the experiment's points, and with how many entries
// (1 to m_nMaxEntries, the points' count; asked for random and kmeans++ only).
class CStartParams : public CDialog {
public:
    explicit CStartParams(void* pParent = nullptr) : CDialog(IDD_STARTCODEBOOK, pParent) {}

    CodebookStart::Kind m_kind = CodebookStart::Kind::Split;
    int m_nEntries = 1;
    int m_nMaxEntries = 1;
    // How the steps after it split: the copy's offset (above 0, at most 1000000) and
    // a fixed direction.
    double m_dSplitOffset = 1.0;
    bool m_bSplitFixed = false;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};

// The parameters of a new experiment, its seed and the distribution its points are drawn from.
class CDistributionParams : public CSeedParams {
public:
    explicit CDistributionParams(void* pParent = nullptr) : CSeedParams(IDD_DISTRIBUTION, pParent) {}

    Distributions::Recipe m_recipe;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};
