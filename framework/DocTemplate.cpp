/*
 * Owns the open documents of one kind and supplies their names from a newline-separated resource
 * string. AddDocument links a document back to its template and takes ownership; RemoveDocument
 * destroys it, after which pointers handed out earlier are dangling.
 */
#include "framework/DocTemplate.h"

#include <algorithm>

#include "framework/AfxIds.h"
#include "framework/Document.h"
#include "framework/RecentFileList.h"
#include "framework/StringTable.h"

CDocTemplate::CDocTemplate(UINT nIDResource) : m_nIDResource(nIDResource) {}

CDocTemplate::~CDocTemplate() {
    // Documents die before the template they point to.
    m_docList.clear();
}

bool CDocTemplate::GetDocString(std::string& rString, DocStringIndex index) const {
    const std::string s = AfxLoadString(m_nIDResource);
    std::size_t start = 0;
    // Each pass skips one field, so index 0 reads from the start.
    for (int i = 0; i < index; ++i) {
        const std::size_t nl = s.find('\n', start);
        if (nl == std::string::npos) {
            rString.clear();
            return false;
        }
        start = nl + 1;
    }
    // For "A\nLobu\nB" and docName, start is 2 and the next newline is at 6, giving 4 characters.
    // In the last field find returns npos, and substr stops at the end of the string.
    rString = s.substr(start, s.find('\n', start) - start);
    return true;
}

CDocument* CDocTemplate::AddDocument(std::unique_ptr<CDocument> pDoc) {
    pDoc->m_pDocTemplate = this;
    m_docList.push_back(std::move(pDoc));
    return m_docList.back().get();
}

void CDocTemplate::RemoveDocument(CDocument* pDoc) {
    auto it =
        std::find_if(m_docList.begin(), m_docList.end(), [pDoc](const auto& p) { return p.get() == pDoc; });
    if (it == m_docList.end())
        return;
    // Out of the list first: the document's destructor may look at the list.
    std::unique_ptr<CDocument> doomed = std::move(*it);
    m_docList.erase(it);
}

std::vector<CDocument*> CDocTemplate::GetDocuments() const {
    std::vector<CDocument*> out;
    for (const auto& p : m_docList)
        out.push_back(p.get());
    return out;
}

void CDocTemplate::SetDefaultTitle(CDocument* pDoc) const {
    std::string strName;
    // The count is only read here, so repeated calls give the same title until it is raised
    // elsewhere.
    if (GetDocString(strName, docName) && !strName.empty())
        pDoc->SetTitle(strName + std::to_string(m_nUntitledCount + 1));
    else
        pDoc->SetTitle(AfxLoadString(AFX_IDS_UNTITLED));
}

bool CDocTemplate::IsSameFile(const std::string& a, const std::string& b) {
    // Empty paths never match, which keeps documents without a file from being taken for one
    // another.
    return !a.empty() && !b.empty() && CRecentFileList::IsSamePath(a, b);
}

CDocument* CDocTemplate::FindDocumentByPath(const std::string& strPathName) const {
    for (const auto& p : m_docList)
        if (IsSameFile(p->GetPathName(), strPathName))
            return p.get();
    return nullptr;
}

void CDocTemplate::CloseAllDocuments() {
    // Loops over a copy, so it stays valid if closing removes a document from m_docList.
    for (CDocument* pDoc : GetDocuments())
        pDoc->OnCloseDocument();
}
