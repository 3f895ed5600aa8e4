// A document: its title, its path and the views that show it, and the file
// commands (Close, Save, Save As) that every document answers.
#pragma once

#include <string>
#include <vector>

#include "framework/Archive.h"
#include "framework/CmdTarget.h"

class CView;
class CDocTemplate;
class CFileException;

class CDocument : public CCmdTarget {
    friend class CDocTemplate;

public:
    CDocument() = default;
    ~CDocument() override;
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    const std::string& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(const std::string& strTitle);
    const std::string& GetPathName() const { return m_strPathName; }
    // Takes the full path; the title becomes the file's name without the folder,
    // and the path goes to the top of the recent-file list.
    virtual void SetPathName(const std::string& strPathName, bool bAddToMRU = true);
    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool bModified = true) { m_bModified = bModified; }
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

    void AddView(CView* pView);
    void RemoveView(CView* pView);
    // Called once a view has left the document (its window closed).
    virtual void OnViewRemoved() {}
    const std::vector<CView*>& GetViews() const { return m_viewList; }

    // Tells every view but pSender that the document changed; each invalidates
    // itself and repaints when the event loop next runs.
    void UpdateAllViews(CView* pSender, LPARAM lHint = 0, void* pHint = nullptr);

    virtual BOOL OnNewDocument();
    // Opens the file for reading and lets Serialize read it; false (the user told)
    // when the file cannot be opened or Serialize refuses it.
    virtual BOOL OnOpenDocument(const std::string& strPathName);
    // Lets Serialize write a new file beside the target, which then replaces it;
    // false (the user told, the old file whole) when it cannot be written.
    virtual BOOL OnSaveDocument(const std::string& strPathName);
    // Destroys every window of the document, then the document itself.
    virtual void OnCloseDocument();
    virtual void DeleteContents() {}
    virtual void Serialize(CArchive& ar);

    // Saves to strPathName, or asks for a name when it is empty; with bReplace the
    // document takes the new name. False when cancelled or failed.
    virtual BOOL DoSave(const std::string& strPathName, bool bReplace = true);
    // Save: writes to the document's own file only when that file exists, may be
    // written and is empty or holds this kind of document; anything else goes
    // through Save As, which asks before replacing, so no file with other content
    // is ever replaced without the user's word.
    virtual BOOL DoFileSave();
    // Whether the file holds what Serialize writes, so that Save may replace it.
    virtual bool HoldsStoredForm(const std::string& strPathName) const;
    // The name Save As proposes: the document's path, or its title.
    virtual std::string GetSaveAsName() const;
    // The filters Save As offers, the first one proposed; none: the one "All Files".
    virtual std::vector<std::string> GetSaveAsFilters() const { return {}; }
    virtual void ReportSaveLoadException(const std::string& strPathName, const CFileException* pError,
                                         bool bSaving, UINT nIDPDefault);

    // Commands 57602, 57603, 57604
    void OnFileClose();
    void OnFileSave();
    void OnFileSaveAs();

    // Diagnostics
    virtual void AssertValid() const {}

    DECLARE_MESSAGE_MAP()

protected:
    // Called when the title changes, so windows can show it.
    virtual void OnTitleChanged();

    std::string m_strTitle;
    std::string m_strPathName;
    bool m_bModified = false;
    std::vector<CView*> m_viewList;
    CDocTemplate* m_pDocTemplate = nullptr;
};
