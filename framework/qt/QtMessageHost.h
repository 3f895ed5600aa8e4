// AfxMessageBox on Qt: a modal QMessageBox captioned with the application title.
#pragma once

#include "framework/MessageBox.h"

class QWidget;

class CQtMessageHost : public IMessageHost {
public:
    // Text exactly as given, one OK button, the icon the type asks for. The box
    // stands over whatever is modal at the moment (a dialog), else the active
    // window, and blocks every window of the program until it is closed.
    int ShowMessage(std::string_view text, UINT nType) override;

    // The window a box or dialog opened now should stand over: the active modal
    // widget, else the active window, else the first visible main window.
    static QWidget* FindOwner();
};
