// A document template: the kind of document, its resources and the documents
// open of that kind. The toolkit side adds the windows (frames and views).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/CmdTarget.h"

class CDocument;

class CDocTemplate : public CCmdTarget {
public:
    // The seven \n-separated fields of the template's string.
    enum DocStringIndex {
        windowTitle,
        docName,
        fileNewName,
        filterName,
        filterExt,
        regFileTypeId,
        regFileTypeName,
    };

    explicit CDocTemplate(UINT nIDResource);
    ~CDocTemplate() override;
    CDocTemplate(const CDocTemplate&) = delete;
    CDocTemplate& operator=(const CDocTemplate&) = delete;

    bool GetDocString(std::string& rString, DocStringIndex index) const;

    // The template owns its documents.
    CDocument* AddDocument(std::unique_ptr<CDocument> pDoc);
    // Deletes the document.
    void RemoveDocument(CDocument* pDoc);
    std::vector<CDocument*> GetDocuments() const;

    // The document name followed by the count of documents made by New plus one
    // ("Lobu1"); "Untitled" when the name is empty.
    void SetDefaultTitle(CDocument* pDoc) const;
    // Counts documents made by New; never goes back.
    int m_nUntitledCount = 0;

    // The open document whose file is strPathName: both paths canonical (links
    // resolved) so that the same file is found whatever way it was named.
    CDocument* FindDocumentByPath(const std::string& strPathName) const;
    static bool IsSameFile(const std::string& a, const std::string& b);

    // Closes every document (and so every window).
    void CloseAllDocuments();

    // Hooks for the windows: destroy a document's windows; show its new title.
    virtual void CloseDocumentFrames(CDocument*) {}
    virtual void UpdateFrameTitles(CDocument*) {}
    // A document took a path: it goes to the top of the recent-file list.
    virtual void AddToRecentFileList(const std::string&) {}

protected:
    UINT m_nIDResource;
    std::vector<std::unique_ptr<CDocument>> m_docList;
};
