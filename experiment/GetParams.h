// The parameter dialog: number of points, step limit and mean-error threshold.
#pragma once

#include <cstdint>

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
    void DoDataExchange(CDataExchange* pDX) override;
};
