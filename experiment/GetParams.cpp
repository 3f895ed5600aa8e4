#include "experiment/GetParams.h"

void CGetParams::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_POINTS, m_nPoints);
    DDV_MinMaxInt(pDX, m_nPoints, 2, 10000);
    DDX_Text(pDX, IDC_STEPS, m_nSteps);
    DDV_MinMaxInt(pDX, m_nSteps, 1, 100);
    DDX_Text(pDX, IDC_THRESHOLD, m_dThreshold);
}

void CSeedParams::DoDataExchange(CDataExchange* pDX) {
    CGetParams::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_SEED, m_nSeed);
}
