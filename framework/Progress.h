// Long work tells how far it has come and can be stopped: through a host (in the
// window a progress box with Cancel that appears after about half a second, on a
// terminal a line on standard error, elsewhere nothing at all).
#pragma once

#include <string>

class CDocument;
class CProgress;

class IProgressHost {
public:
    virtual ~IProgressHost() = default;
    virtual void Begin(const std::string& strText) = 0;
    // dDone from 0 to 1, or -1 where not known. May let the window repaint, after calling the scope's
    // FreezeViews; false once the user has asked to stop.
    virtual bool Update(CProgress& scope, double dDone) = 0;
    virtual void End() = 0;
};

// Installs the host for the whole program (null: none); returns the previous one.
IProgressHost* AfxSetProgressHost(IProgressHost* pHost);

// One piece of long work, for its lifetime. Scopes opened inside another are part
// of it: they check for a stop but show nothing of their own.
class CProgress {
public:
    // The views of pDoc, when given, keep showing what they showed until the work
    // is over: they do not paint the document half way through it.
    explicit CProgress(const std::string& strText, CDocument* pDoc = nullptr);
    ~CProgress();
    CProgress(const CProgress&) = delete;
    CProgress& operator=(const CProgress&) = delete;

    // How far the work has come, 0 to 1 (below 0: not known). Throws CUserException once the user has
    // stopped it; the work undoes what it did as for any failure.
    void Report(double dDone);
    // The same check from code that knows no scope (the drawing of a long picture),
    // the fraction unchanged; nothing while no scope is open or the host is busy.
    static void Poll();
    // Whether some long work is under way (timers wait for it).
    static bool IsBusy();
    // For the host: before it lets the window repaint.
    void FreezeViews();

private:
    void Check(double dDone);

    CProgress* m_pOuter;
    CDocument* m_pDoc;
    bool m_bInert; // opened while the host was showing the window's events
    bool m_bFrozen = false;
    double m_dDone = -1; // not known yet
};
