/*
 * Moves values between a dialog's members and its controls and lets an installed host run the
 * dialog. DoModal clears the last result and hands over to the host, which attaches controls, has
 * OnInitDialog fill them and then calls OnOK or OnCancel. UpdateData drives both directions: it
 * passes one CDataExchange through DoDataExchange, and a refused field leaves by exception and
 * comes back as FALSE, so OnOK does not end the dialog. The scripted host and AfxExchangeTexts
 * take the same path over a map of texts.
 */
#include "framework/Dialog.h"

#include <string>

#include "framework/AfxIds.h"
#include "framework/DataExchangeRules.h"
#include "framework/Exceptions.h"
#include "framework/MessageBox.h"
#include "framework/StringTable.h"

namespace {
IDialogHost* g_pDialogHost = nullptr;
}

// Hands back the previous host so that CDialogHostScope can restore it, which lets scopes nest.
// The pointer is not owned here.
IDialogHost* AfxSetDialogHost(IDialogHost* pHost) {
    IDialogHost* pPrev = g_pDialogHost;
    g_pDialogHost = pHost;
    return pPrev;
}

// ---- data exchange

IDialogControls& CDataExchange::Controls() const {
    // Needs attached controls; UpdateData returns before it builds an exchange when there are
    // none.
    return *m_pDlgWnd->GetControls();
}

void CDataExchange::PrepareEditCtrl(int nIDC) {
    m_idLastControl = nIDC;
    m_bEditLastControl = true;
}

// Throwing skips the rest of DoDataExchange. Fields after the refused one are not read, while
// members set before it keep their new values.
void CDataExchange::Fail() {
    if (m_bSaveAndValidate && m_idLastControl != 0 && m_bEditLastControl)
        Controls().FocusAndSelectAll(m_idLastControl);
    throw CUserException();
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
    pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        const std::string text = pDX->Controls().GetText(nIDC);
        const auto parsed = AfxParseInteger(AfxExchangeText(text));
        if (!parsed) {
            AfxMessageBox(AFX_IDP_PARSE_INT);
            pDX->Fail();
        }
        // Reached only with a parsed value, since Fail does not return; a refused text leaves the
        // member as it was.
        value = *parsed;
    } else {
        pDX->Controls().SetText(nIDC, AfxFormatInteger(value));
    }
}

void DDX_Text(CDataExchange* pDX, int nIDC, double& value) {
    pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        const std::string text = pDX->Controls().GetText(nIDC);
        const auto parsed = AfxParseReal(AfxExchangeText(text));
        if (!parsed) {
            AfxMessageBox(AFX_IDP_PARSE_REAL);
            pDX->Fail();
        }
        value = *parsed;
    } else {
        pDX->Controls().SetText(nIDC, AfxFormatReal(value, kRealExchangePrecision));
    }
}

void DDX_Text(CDataExchange* pDX, int nIDC, std::uint32_t& value) {
    pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        const std::string text = pDX->Controls().GetText(nIDC);
        const auto parsed = AfxParseUnsigned32(AfxExchangeText(text));
        if (!parsed) {
            // Too large a number is refused here, not saturated as in the int overload: 4294967296
            // brings up this message.
            AfxMessageBox(AfxFormatString2(AFX_IDP_PARSE_INT_RANGE, "0", "4294967295"), MB_ICONEXCLAMATION,
                          AFX_IDP_PARSE_INT_RANGE);
            pDX->Fail();
        }
        value = *parsed;
    } else {
        pDX->Controls().SetText(nIDC, std::to_string(value));
    }
}

// Call it right after the DDX_Text of the same field, because Fail returns to the control noted
// last. Both bounds are allowed: with 1 to 10, 10 passes and 11 fails. The member already holds
// the value when it is refused.
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) {
    if (!pDX->m_bSaveAndValidate)
        return;
    if (value < minVal || value > maxVal) {
        AfxMessageBox(
            AfxFormatString2(AFX_IDP_PARSE_INT_RANGE, std::to_string(minVal), std::to_string(maxVal)),
            MB_ICONEXCLAMATION, AFX_IDP_PARSE_INT_RANGE);
        pDX->Fail();
    }
}

// ---- dialog

INT_PTR CDialog::DoModal() {
    if (!g_pDialogHost)
        return -1;
    // Without this, a dialog object run a second time would still count as ended.
    ResetForRun();
    return g_pDialogHost->RunModal(*this);
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

// Just records the outcome; the host has to check IsEnded and stop by itself.
void CDialog::EndDialog(int nResult) {
    m_bEnded = true;
    m_nResult = nResult;
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
    if (!m_pControls)
        return FALSE;
    CDataExchange dx(this, bSaveAndValidate != FALSE);
    try {
        DoDataExchange(&dx);
        return TRUE;
    } catch (const CUserException&) {
        // Already reported; the focus is back in the failing field.
    } catch (...) {
        AfxMessageBox(AfxExceptionMessage(std::current_exception(), AFX_IDP_INTERNAL_FAILURE),
                      MB_ICONEXCLAMATION);
    }
    return FALSE;
}

// ---- scripted host

namespace {

class CScriptedControls : public IDialogControls {
public:
    std::map<int, std::string> texts;
    int nFocus = 0;
    std::string GetText(int nIDC) const override {
        const auto it = texts.find(nIDC);
        return it == texts.end() ? std::string() : it->second;
    }
    void SetText(int nIDC, const std::string& text) override { texts[nIDC] = text; }
    void FocusAndSelectAll(int nIDC) override { nFocus = nIDC; }
};

} // namespace

// Calls UpdateData rather than OnOK, so the dialog is not marked as ended.
bool AfxExchangeTexts(CDialog& dlg, const std::map<int, std::string>& texts, int* pnField) {
    CScriptedControls controls;
    dlg.AttachControls(&controls);
    dlg.OnInitDialog();
    for (const auto& [nIDC, text] : texts)
        controls.SetText(nIDC, text);
    const bool bOk = dlg.UpdateData(TRUE) != FALSE;
    // The controls are a local, so the dialog must let go of them before they are destroyed.
    dlg.AttachControls(nullptr);
    // Stays 0 when no field was given the focus.
    if (pnField)
        *pnField = controls.nFocus;
    return bOk;
}

INT_PTR CScriptedDialogHost::RunModal(CDialog& dlg) {
    Seen s;
    s.nIDTemplate = dlg.GetTemplateId();
    // The attempt is recorded in seen, but no scripted run is used up.
    if (bCannotCreate) {
        s.result = -1;
        seen.push_back(s);
        return -1;
    }
    Run run;
    if (!runs.empty()) {
        run = std::move(runs.front());
        runs.erase(runs.begin());
    }
    CScriptedControls controls;
    dlg.AttachControls(&controls);
    dlg.OnInitDialog();
    s.opened = controls.texts;
    for (const Action& a : run.actions) {
        // Actions after an accepted OK or a Cancel are dropped; after a refused OK the script goes
        // on, so it can correct the field and press OK again.
        if (dlg.IsEnded())
            break;
        switch (a.kind) {
        case Action::Type:
            controls.SetText(a.nIDC, a.text);
            break;
        case Action::OK:
            dlg.OnOK();
            break;
        case Action::Cancel:
            dlg.OnCancel();
            break;
        }
    }
    // A script that ends with the dialog open closes it as the close box does.
    if (!dlg.IsEnded())
        dlg.OnCancel();
    dlg.AttachControls(nullptr);
    s.closed = controls.texts;
    s.nFocus = controls.nFocus;
    s.result = dlg.GetResult();
    seen.push_back(s);
    return s.result;
}
