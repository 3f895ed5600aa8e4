// Message boxes go through a host: a modal box in the application, a recorder in
// tests, standard output in the batch runner.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/AfxTypes.h"

class IMessageHost {
public:
    virtual ~IMessageHost() = default;
    // Shows text modally and returns when the user closed it (IDOK).
    virtual int ShowMessage(std::string_view text, UINT nType) = 0;
};

// Installs the host for the whole program; returns the previous one.
IMessageHost* AfxSetMessageHost(IMessageHost* pHost);

// A message with no icon requested gets the warning icon, as the framework adds it.
int AfxMessageBox(std::string_view text, UINT nType = MB_OK, UINT nIDHelp = 0);
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = UINT(-1));

// How many message boxes have opened so far: work that runs unattended stops when
// one opens while it runs.
unsigned AfxGetMessageBoxCount();

// Records every message; onShow runs while the box would be open, so a test can
// look at the program's state at that moment.
class CRecordingMessageHost : public IMessageHost {
public:
    struct Message {
        std::string text;
        UINT nType;
    };
    std::vector<Message> messages;
    std::function<void(const Message&)> onShow;

    int ShowMessage(std::string_view text, UINT nType) override;
    std::vector<std::string> Texts() const;
};

// Installs a host for the lifetime of a scope.
class CMessageHostScope {
public:
    explicit CMessageHostScope(IMessageHost* pHost) : m_pPrev(AfxSetMessageHost(pHost)) {}
    ~CMessageHostScope() { AfxSetMessageHost(m_pPrev); }
    CMessageHostScope(const CMessageHostScope&) = delete;
    CMessageHostScope& operator=(const CMessageHostScope&) = delete;

private:
    IMessageHost* m_pPrev;
};
