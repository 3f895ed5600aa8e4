// The busy cursor: shown while an operation runs that keeps the window from
// answering, hidden again while a message box of that operation waits for the user.
#pragma once

class IWaitCursorHost {
public:
    virtual ~IWaitCursorHost() = default;
    virtual void ShowBusy() = 0;
    virtual void HideBusy() = 0;
};

// Installs the host for the whole program (none: nothing is shown); returns the previous one.
IWaitCursorHost* AfxSetWaitCursorHost(IWaitCursorHost* pHost);

// Shows the busy cursor for its lifetime. Nested ones show it once.
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};

// Hides the busy cursor for its lifetime, if one is shown: a box that waits for
// the user must not look busy.
class CWaitCursorPause {
public:
    CWaitCursorPause();
    ~CWaitCursorPause();
    CWaitCursorPause(const CWaitCursorPause&) = delete;
    CWaitCursorPause& operator=(const CWaitCursorPause&) = delete;

private:
    int m_nSaved;
};
