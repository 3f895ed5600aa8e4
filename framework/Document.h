// A document: its title, its path and the views that show it.
#pragma once

#include <string>
#include <vector>

#include "framework/Archive.h"
#include "framework/CmdTarget.h"
#include "framework/DumpContext.h"

class CView;

class CDocument : public CCmdTarget {
public:
    CDocument() = default;
    ~CDocument() override;
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    const std::string& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(const std::string& strTitle);
    const std::string& GetPathName() const { return m_strPathName; }
    virtual void SetPathName(const std::string& strPathName);
    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool bModified = true) { m_bModified = bModified; }

    void AddView(CView* pView);
    void RemoveView(CView* pView);
    const std::vector<CView*>& GetViews() const { return m_viewList; }

    // Tells every view but pSender that the document changed; each invalidates
    // itself and repaints when the event loop next runs.
    void UpdateAllViews(CView* pSender, LPARAM lHint = 0, void* pHint = nullptr);

    virtual BOOL OnNewDocument();
    virtual void DeleteContents() {}
    virtual void Serialize(CArchive& ar);

    // Diagnostics
    virtual void AssertValid() const {}
    virtual void Dump(CDumpContext& dc) const;

protected:
    // Called when the title changes, so windows can show it.
    virtual void OnTitleChanged() {}

    std::string m_strTitle;
    std::string m_strPathName;
    bool m_bModified = false;
    std::vector<CView*> m_viewList;
};
