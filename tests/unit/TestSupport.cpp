/*
 * Queues one accepted run of the parameter dialog, and builds a document straight from given
 * points so that step tests need neither the dialog nor drawn points.
 */
#include "TestSupport.h"

#include "resources/resource.h"

void CTestHosts::AcceptParams(const char* points, const char* steps, const char* threshold) {
    CScriptedDialogHost::Run run;
    run.actions = {CScriptedDialogHost::TypeText(IDC_POINTS, points),
                   CScriptedDialogHost::TypeText(IDC_STEPS, steps),
                   CScriptedDialogHost::TypeText(IDC_THRESHOLD, threshold), CScriptedDialogHost::PressOK()};
    dialogs.runs.push_back(run);
}

std::unique_ptr<CLobuDoc> MakeDocWithPoints(std::initializer_list<FPoint> points, std::int32_t nWidth,
                                            std::int32_t nHeight) {
    auto doc = std::make_unique<CLobuDoc>();
    doc->m_nWidth = nWidth;
    doc->m_nHeight = nHeight;
    doc->m_nPoints = static_cast<std::int32_t>(points.size());
    doc->m_pPoints.assign(points.begin(), points.end());
    doc->m_pPointPix.assign(points.size(), CPoint());
    doc->m_bExperiment = true;
    // Comes last because the pixels depend on the points and the height set above; m_pPointPix
    // already has one entry per point.
    doc->ComputePixels();
    return doc;
}
