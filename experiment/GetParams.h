// The parameter dialog: number of points, step limit and mean-error threshold.
#pragma once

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
    void DoDataExchange(CDataExchange* pDX) override;
};
