/*
 * Makes a document together with its window and view, and takes the earlier pieces down again when
 * a later step fails. OpenDocumentFile adds the document, has CreateNewFrame build a window on it,
 * fills the document, and leaves showing it to InitialUpdateFrame at the end. Which windows belong
 * to a document is not stored here: GetFrames works it out by matching the document's views
 * against the main window's child frames, and closing and titling both rely on that.
 */
#include "framework/qt/MultiDocTemplate.h"

#include <QMdiArea>
#include <new>

#include "framework/AfxIds.h"
#include "framework/CmdRouting.h"
#include "framework/Document.h"
#include "framework/MessageBox.h"
#include "framework/View.h"
#include "framework/qt/MDIChildWnd.h"
#include "framework/qt/MDIFrameWnd.h"
#include "framework/qt/WinApp.h"

CMultiDocTemplate::CMultiDocTemplate(UINT nIDResource, CreateDocFn createDoc, CreateFrameFn createFrame,
                                     CreateViewFn createView)
    : CDocTemplate(nIDResource), m_createDoc(std::move(createDoc)), m_createFrame(std::move(createFrame)),
      m_createView(std::move(createView)) {}

CDocument* CMultiDocTemplate::OpenDocumentFile(const std::string* pPathName, bool bMakeVisible) {
    CMDIFrameWnd* pMain = AfxGetMainWnd();
    if (pPathName) {
        if (CDocument* pOpen = FindDocumentByPath(*pPathName)) {
            const auto frames = GetFrames(pOpen);
            if (!frames.empty() && pMain)
                pMain->MDIActivate(frames.front());
            return pOpen;
        }
    }

    CDocument* pDoc = nullptr;
    try {
        pDoc = AddDocument(m_createDoc());
    } catch (const std::bad_alloc&) {
        pDoc = nullptr;
    }
    if (!pDoc) {
        AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
        return nullptr;
    }
    CMDIChildWnd* pFrame = CreateNewFrame(pDoc);
    if (!pFrame) {
        AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
        RemoveDocument(pDoc);
        return nullptr;
    }

    if (!pPathName) {
        SetDefaultTitle(pDoc);
        if (!pDoc->OnNewDocument()) {
            // The window was loaded with pDoc, so it is destroyed before the document is removed;
            // a failed open below keeps the same order.
            pFrame->DestroyWindow();
            RemoveDocument(pDoc);
            return nullptr;
        }
        ++m_nUntitledCount;
    } else {
        if (!pDoc->OnOpenDocument(*pPathName)) {
            // The user has been told why.
            pFrame->DestroyWindow();
            RemoveDocument(pDoc);
            return nullptr;
        }
        pDoc->SetPathName(*pPathName);
    }
    // Reached only once the document is filled, so the view's OnInitialUpdate finds the new or
    // loaded contents.
    InitialUpdateFrame(pFrame, pDoc, bMakeVisible);
    return pDoc;
}

CMDIChildWnd* CMultiDocTemplate::CreateNewFrame(CDocument* pDoc) {
    CMDIFrameWnd* pMain = AfxGetMainWnd();
    if (!pMain || !pDoc)
        return nullptr;
    CMDIChildWnd* pFrame = nullptr;
    try {
        pFrame = m_createFrame();
        if (pFrame && !pFrame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, pMain, pDoc,
                                         m_createView())) {
            pFrame->DestroyWindow();
            pFrame = nullptr;
        }
    } catch (const std::bad_alloc&) {
        // The view is made while LoadFrame's arguments are evaluated, so memory can run out with
        // pFrame already set; the unfinished window is then destroyed here.
        if (pFrame)
            pFrame->DestroyWindow();
        pFrame = nullptr;
    }
    return pFrame;
}

void CMultiDocTemplate::InitialUpdateFrame(CMDIChildWnd* pFrame, CDocument* pDoc, bool bMakeVisible) {
    UpdateFrameTitles(pDoc);
    if (CView* pView = pFrame->GetActiveView())
        pView->OnInitialUpdate();
    if (bMakeVisible)
        pFrame->ActivateFrame();
}

// A frame is found only through its active view; without a main window the list is empty.
std::vector<CMDIChildWnd*> CMultiDocTemplate::GetFrames(CDocument* pDoc) const {
    std::vector<CMDIChildWnd*> out;
    CMDIFrameWnd* pMain = AfxGetMainWnd();
    if (!pMain || !pDoc)
        return out;
    const auto frames = pMain->GetChildFrames();
    for (CView* pView : pDoc->GetViews())
        for (CMDIChildWnd* pFrame : frames)
            if (pFrame->GetActiveView() == pView)
                out.push_back(pFrame);
    return out;
}

// GetFrames returns a list of its own, so destroying windows does not disturb the loop.
void CMultiDocTemplate::CloseDocumentFrames(CDocument* pDoc) {
    for (CMDIChildWnd* pFrame : GetFrames(pDoc))
        pFrame->DestroyWindow();
}

void CMultiDocTemplate::UpdateFrameTitles(CDocument* pDoc) {
    const auto frames = GetFrames(pDoc);
    // A lone window is given 0; two windows are given 1 and 2, in view order.
    int nWindow = 1;
    for (CMDIChildWnd* pFrame : frames)
        pFrame->OnUpdateFrameTitle(frames.size() > 1 ? nWindow++ : 0);
    if (CMDIFrameWnd* pMain = AfxGetMainWnd())
        pMain->RecalcFrameState();
}

void CMultiDocTemplate::AddToRecentFileList(const std::string& strPathName) {
    if (CWinApp* pApp = AfxGetApp())
        pApp->AddToRecentFileList(strPathName);
}
