// A message map names handlers of its own class and of its bases; built with one of
// the LOBU_PROBE_ macros it names another, which must not compile.
#include "framework/CmdTarget.h"

class CBaseTarget : public CCmdTarget {
public:
    void OnBase() {}
};

class COtherTarget : public CCmdTarget {
public:
    void OnOther() {}
};

class CProbeTarget : public CBaseTarget {
public:
    void OnOwn() {}
    DECLARE_MESSAGE_MAP()
};

namespace {

const AfxMapEntry<CProbeTarget> kEntries[] = {
    AfxOnCommand(1, &CProbeTarget::OnOwn),
    AfxOnCommand(2, &CBaseTarget::OnBase),
#ifdef LOBU_PROBE_OTHER_CLASS
    AfxOnCommand(3, &COtherTarget::OnOther),
#endif
};

#ifdef LOBU_PROBE_UNCHECKED
const AFX_MSGMAP_ENTRY kUnchecked[] = {AfxOnCommand(4, &COtherTarget::OnOther)};
#endif

} // namespace

const AFX_MSGMAP CProbeTarget::messageMap = {&CCmdTarget::messageMap, AfxEntriesOf<kEntries>()};
