#include "shell/ChildFrm.h"

// Nothing of its own: every command goes on to the base frame.
const AFX_MSGMAP CChildFrame::messageMap = {&CMDIChildWnd::messageMap, {}};
