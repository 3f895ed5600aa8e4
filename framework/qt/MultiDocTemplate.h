// The template of a multiple-document program: makes documents, their windows
// (child frames inside the main window) and views, and keeps the window titles.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/DocTemplate.h"

class CDocument;
class CMDIChildWnd;
class CView;

class CMultiDocTemplate : public CDocTemplate {
public:
    using CreateDocFn = std::function<std::unique_ptr<CDocument>()>;
    // The frame is a widget: its parent, the main window's area, owns it.
    using CreateFrameFn = std::function<CMDIChildWnd*()>;
    using CreateViewFn = std::function<std::unique_ptr<CView>()>;

    CMultiDocTemplate(UINT nIDResource, CreateDocFn createDoc, CreateFrameFn createFrame,
                      CreateViewFn createView);

    // New (null) or Open (a path): a document in a new window, shown and active.
    // A path some open document already has only activates that document's window.
    // Null when it failed; the user has been told.
    CDocument* OpenDocumentFile(const std::string* pPathName, bool bMakeVisible = true);
    // A further window (with its view) on pDoc; null when it cannot be made.
    CMDIChildWnd* CreateNewFrame(CDocument* pDoc);
    void InitialUpdateFrame(CMDIChildWnd* pFrame, CDocument* pDoc, bool bMakeVisible = true);

    // The windows of pDoc, in the order of its views.
    std::vector<CMDIChildWnd*> GetFrames(CDocument* pDoc) const;

    void CloseDocumentFrames(CDocument* pDoc) override;
    void UpdateFrameTitles(CDocument* pDoc) override;
    void AddToRecentFileList(const std::string& strPathName) override;

private:
    CreateDocFn m_createDoc;
    CreateFrameFn m_createFrame;
    CreateViewFn m_createView;
};

// The template for document, frame and view classes, as the run-time classes name them.
template <class TDoc, class TFrame, class TView>
std::unique_ptr<CMultiDocTemplate> AfxNewMultiDocTemplate(UINT nIDResource) {
    return std::make_unique<CMultiDocTemplate>(
        nIDResource, [] { return std::make_unique<TDoc>(); }, []() -> CMDIChildWnd* { return new TFrame; },
        [] { return std::make_unique<TView>(); });
}
