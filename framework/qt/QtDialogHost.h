// CDialog::DoModal on Qt: builds a real QDialog from the dialog's template and
// runs it modally over its owner, with the dialog's own OK and Cancel logic.
#pragma once

#include <QPointer>
#include <QWidget>

#include "framework/Dialog.h"

struct DialogTemplate;

class CQtDialogHost : public IDialogHost {
public:
    // The window dialogs stand over. Unset (or gone), the active window is used.
    void SetOwner(QWidget* pOwner) { m_pOwner = pOwner; }
    QWidget* GetOwner() const { return m_pOwner; }

    // -1 when there is no template for the dialog's id.
    INT_PTR RunModal(CDialog& dlg) override;

    // The control of a dialog built by this host, by its template id
    // (IDOK, IDC_POINTS, ...); null when there is none.
    static QWidget* FindControl(const QWidget* pDialog, int nIDC);
    // The template a dialog built by this host came from, or 0.
    static UINT TemplateId(const QWidget* pDialog);

private:
    QPointer<QWidget> m_pOwner;
};
