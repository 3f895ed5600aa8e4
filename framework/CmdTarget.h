// Command targets and their message maps: a static table from command id to
// member function per class, searched from the most derived class to the base.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <type_traits>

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
    // Calls the entry's handler on the target as an object of the handler's class
    // (the id for a range handler, pCmdUI for an update handler).
    void (*pfnInvoke)(CCmdTarget& target, const AFX_MSGMAP_ENTRY& entry, UINT nID, CCmdUI* pCmdUI);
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
//   const AfxMapEntry<CThis> kEntries[] = {AfxOnCommand(ID_X, &CThis::OnX), ...};
//   const AFX_MSGMAP CThis::messageMap = {&CBase::messageMap, AfxEntriesOf<kEntries>()};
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

// An entry as a map's source writes it, with the class its handler is a member of,
// so that the map can check it (AfxMapEntry); nothing else makes it an entry.
template <class T> struct AfxEntryOf { AFX_MSGMAP_ENTRY entry; };

// The calls of an entry's handler: the target cast to the handler's class (which
// the sanitizers check), the handler cast back to a member of it.
template <class T> void AfxInvokeCommand(CCmdTarget& target, const AFX_MSGMAP_ENTRY& e, UINT, CCmdUI*) {
    (static_cast<T&>(target).*static_cast<void (T::*)()>(e.pfn))();
}

template <class T> void AfxInvokeRange(CCmdTarget& target, const AFX_MSGMAP_ENTRY& e, UINT nID, CCmdUI*) {
    (static_cast<T&>(target).*static_cast<void (T::*)(UINT)>(e.pfnRange))(nID);
}

template <class T> void AfxInvokeUpdate(CCmdTarget& target, const AFX_MSGMAP_ENTRY& e, UINT, CCmdUI* pCmdUI) {
    (static_cast<T&>(target).*static_cast<void (T::*)(CCmdUI*)>(e.pfnUpdate))(pCmdUI);
}

template <class T> constexpr AfxEntryOf<T> AfxOnCommand(UINT nID, void (T::*pfn)()) {
    return {{nID, nID, static_cast<AFX_PMSG>(pfn), nullptr, nullptr, &AfxInvokeCommand<T>}};
}

template <class T> constexpr AfxEntryOf<T> AfxOnCommandRange(UINT nID, UINT nLastID, void (T::*pfn)(UINT)) {
    return {
        {nID, nLastID, nullptr, static_cast<void (CCmdTarget::*)(UINT)>(pfn), nullptr, &AfxInvokeRange<T>}};
}

template <class T> constexpr AfxEntryOf<T> AfxOnUpdateCommandUI(UINT nID, void (T::*pfn)(CCmdUI*)) {
    return {{nID, nID, nullptr, nullptr, static_cast<AFX_PMSG_UPDATE>(pfn), &AfxInvokeUpdate<T>}};
}

// An entry of TThis's map. The dispatch calls a handler on the object whose map holds
// it, so each must be a member of TThis or of one of its bases: a handler of any other
// class would run on an object that is not of its class.
template <class TThis> struct AfxMapEntry {
    // Implicit, so that a map is written as a list of entries.
    template <class T> constexpr AfxMapEntry(const AfxEntryOf<T>& e) : entry(e.entry) {
        static_assert(
            std::is_base_of_v<T, TThis>,
            "a message map entry names a handler of a class that is neither the map's nor one of its bases");
    }
    AFX_MSGMAP_ENTRY entry;
};

// A map's checked entries as the dispatch reads them, made at their first call: from
// the map's definition, which follows its entries (member pointers cast to a base's
// class are no constant expression in GCC, so both are made as the program starts).
template <const auto& kEntries> const std::array<AFX_MSGMAP_ENTRY, std::size(kEntries)>& AfxEntriesOf() {
    static const auto entries = [] {
        std::array<AFX_MSGMAP_ENTRY, std::size(kEntries)> a{};
        for (std::size_t i = 0; i < a.size(); ++i)
            a[i] = kEntries[i].entry;
        return a;
    }();
    return entries;
}
