// One call that puts the application's dialogs and message boxes on Qt.
#pragma once

class QWidget;
class CQtDialogHost;
class ITimerHost;

// Installs the Qt dialog host and message host for the rest of the program.
// pMainWnd, when given, is the window dialogs stand over; otherwise the active
// window at the time a dialog opens.
void AfxInstallQtHosts(QWidget* pMainWnd = nullptr);
CQtDialogHost& AfxGetQtDialogHost();

// Timers on the Qt event loop. The application object installs it.
ITimerHost& AfxGetQtTimerHost();
