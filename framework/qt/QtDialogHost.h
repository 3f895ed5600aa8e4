// CDialog::DoModal on Qt: builds a real QDialog from the dialog's template and
// runs it modally over its owner, with the dialog's own OK and Cancel logic.
#pragma once

#include <QPointer>
#include <QWidget>

#include "framework/Dialog.h"

struct DialogTemplate;

// The frame of every modal dialog and message box: a title, a system menu and a
// close box; no minimize or maximize button and, with a fixed size, no resize border.
inline constexpr Qt::WindowFlags kAfxDialogFlags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint |
                                                   Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

// Centres a modal window's client area on its owner's, on the owner's screen.
// Called as it is shown: a window manager keeps an explicit position, while
// Qt's own guess at the frame sizes leaves a dialog off centre under one.
void AfxCentreOnOwner(QWidget* pWnd);

class CQtDialogHost : public IDialogHost {
public:
    // The window dialogs stand over. Unset (or gone), the active window is used.
    void SetOwner(QWidget* pOwner) { m_pOwner = pOwner; }

    // -1 when there is no template for the dialog's id.
    INT_PTR RunModal(CDialog& dlg) override;

    // The control of a dialog built by this host, by its template id
    // (IDOK, IDC_POINTS, ...); null when there is none.
    static QWidget* FindControl(const QWidget* pDialog, int nIDC);

private:
    QPointer<QWidget> m_pOwner;
};
