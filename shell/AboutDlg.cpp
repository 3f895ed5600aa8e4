/*
 * Hands the About box's data exchange straight to the base dialog.
 */
#include "shell/AboutDlg.h"

void CAboutDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
}
