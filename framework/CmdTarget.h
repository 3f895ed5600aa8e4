// Command targets and their message maps: a static table from command id to
// member function per class, searched from the most derived class to the base.
#pragma once

#include <cstddef>
#include <span>

#include "framework/AfxTypes.h"

class CCmdTarget;

// The state a command's user-interface items should show.
class CCmdUI {
public:
    explicit CCmdUI(UINT nID) : m_nID(nID) {}
    void Enable(bool bOn = true) {
        m_bEnabled = bOn;
        m_bEnableChanged = true;
    }
    void SetCheck(int nCheck = 1) { m_nCheck = nCheck; }

    UINT m_nID;
    bool m_bEnabled = false;
    bool m_bEnableChanged = false;
    int m_nCheck = 0;
};

using AFX_PMSG = void (CCmdTarget::*)();
using AFX_PMSG_UPDATE = void (CCmdTarget::*)(CCmdUI*);

struct AFX_MSGMAP_ENTRY {
    UINT nID;
    UINT nLastID;                       // a range of ids, inclusive; equal to nID for one command
    AFX_PMSG pfn;                       // the command handler, or null
    void (CCmdTarget::*pfnRange)(UINT); // a range handler taking the id, or null
    AFX_PMSG_UPDATE pfnUpdate;          // an update handler, or null
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* pBaseMap;
    std::span<const AFX_MSGMAP_ENTRY> entries;
};

class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;

    // With pCmdUI null: runs this target's handler for nID; with pCmdUI: fills in
    // the command's state (an update handler decides, else a handler means enabled).
    // Returns whether this target takes the command.
    virtual bool OnCmdMsg(UINT nID, CCmdUI* pCmdUI);

    static const AFX_MSGMAP messageMap;

protected:
    virtual const AFX_MSGMAP* GetMessageMap() const { return &messageMap; }
};

// Declares a class's own message map; define it in the class's source file:
//   const AFX_MSGMAP_ENTRY kEntries[] = {AfxOnCommand(ID_X, &CThis::OnX), ...};
//   const AFX_MSGMAP CThis::messageMap = {&CBase::messageMap, kEntries};
#define DECLARE_MESSAGE_MAP()                                                                                \
public:                                                                                                      \
    static const AFX_MSGMAP messageMap;                                                                      \
                                                                                                             \
protected:                                                                                                   \
    const AFX_MSGMAP* GetMessageMap() const override {                                                       \
        return &messageMap;                                                                                  \
    }                                                                                                        \
                                                                                                             \
private:

template <class T> constexpr AFX_MSGMAP_ENTRY AfxOnCommand(UINT nID, void (T::*pfn)()) {
    return {nID, nID, static_cast<AFX_PMSG>(pfn), nullptr, nullptr};
}

template <class T>
constexpr AFX_MSGMAP_ENTRY AfxOnCommandRange(UINT nID, UINT nLastID, void (T::*pfn)(UINT)) {
    return {nID, nLastID, nullptr, static_cast<void (CCmdTarget::*)(UINT)>(pfn), nullptr};
}

template <class T> constexpr AFX_MSGMAP_ENTRY AfxOnUpdateCommandUI(UINT nID, void (T::*pfn)(CCmdUI*)) {
    return {nID, nID, nullptr, nullptr, static_cast<AFX_PMSG_UPDATE>(pfn)};
}
