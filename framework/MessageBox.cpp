/*
 * Sends each message to the current host, counting it on the way, with a standard error host as
 * the fallback. The overload taking a string number loads the text and joins the same path.
 */
#include "framework/MessageBox.h"

#include <cstdio>

#include "framework/AfxIds.h"
#include "framework/StringTable.h"
#include "framework/WaitCursor.h"

namespace {

// Without a host installed, messages still reach the user on standard error.
class CStderrMessageHost : public IMessageHost {
public:
    int ShowMessage(std::string_view text, UINT) override {
        std::fprintf(stderr, "%s: %.*s\n", AfxLoadString(AFX_IDS_APP_TITLE).c_str(),
                     static_cast<int>(text.size()), text.data());
        return IDOK;
    }
};

CStderrMessageHost g_stderrHost;
IMessageHost* g_pMessageHost = &g_stderrHost;
unsigned g_nMessageBoxes = 0;

} // namespace

IMessageHost* AfxSetMessageHost(IMessageHost* pHost) {
    IMessageHost* pPrev = g_pMessageHost;
    // Null brings back the built-in host, so the pointer is never null and AfxMessageBox can call
    // through it unchecked.
    g_pMessageHost = pHost ? pHost : &g_stderrHost;
    return pPrev;
}

int AfxMessageBox(std::string_view text, UINT nType, UINT) {
    if ((nType & MB_ICONMASK) == 0)
        nType |= MB_ICONEXCLAMATION;
    // Lives until the host returns, thus for as long as the box is open.
    CWaitCursorPause notBusy;
    // Counted before showing, so code that runs while the box is open already sees it.
    ++g_nMessageBoxes;
    return g_pMessageHost->ShowMessage(text, nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
    return AfxMessageBox(AfxLoadString(nIDPrompt), nType, nIDHelp == UINT(-1) ? nIDPrompt : nIDHelp);
}

unsigned AfxGetMessageBoxCount() {
    return g_nMessageBoxes;
}

int CRecordingMessageHost::ShowMessage(std::string_view text, UINT nType) {
    messages.push_back({std::string(text), nType});
    // The message is stored first; the reference onShow gets points into the vector and holds only
    // until another message is recorded.
    if (onShow)
        onShow(messages.back());
    return IDOK;
}

std::vector<std::string> CRecordingMessageHost::Texts() const {
    std::vector<std::string> out;
    for (const auto& m : messages)
        out.push_back(m.text);
    return out;
}
