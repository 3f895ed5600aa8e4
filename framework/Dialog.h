// Modal dialogs and their data exchange. A dialog names its template; a host
// builds and runs it (real widgets in the application, a script in tests and in
// the batch runner) and calls back into the dialog for the exchange.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/CmdTarget.h"

class CDialog;

// The controls of a running dialog, by control id.
class IDialogControls {
public:
    virtual ~IDialogControls() = default;
    virtual std::string GetText(int nIDC) const = 0;
    virtual void SetText(int nIDC, const std::string& text) = 0;
    // Moves the keyboard focus to the control and selects its whole text.
    virtual void FocusAndSelectAll(int nIDC) = 0;
};

class IDialogHost {
public:
    virtual ~IDialogHost() = default;
    // Runs dlg modally and returns its result, or -1 when it cannot be made.
    virtual INT_PTR RunModal(CDialog& dlg) = 0;
};

IDialogHost* AfxSetDialogHost(IDialogHost* pHost);

class CDataExchange {
public:
    CDataExchange(CDialog* pDlg, bool bSaveAndValidate)
        : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlg) {}

    // Notes the edit control being exchanged, so a failure can return to it.
    void PrepareEditCtrl(int nIDC);
    // Gives the focus back to the last control and abandons the exchange.
    [[noreturn]] void Fail();

    IDialogControls& Controls() const;

    bool m_bSaveAndValidate;
    CDialog* m_pDlgWnd;
    int m_idLastControl = 0;
    bool m_bEditLastControl = false;
};

void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, double& value);
// A whole number from 0 to 4294967295; anything else is refused with the range.
void DDX_Text(CDataExchange* pDX, int nIDC, std::uint32_t& value);
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);

class CDialog : public CCmdTarget {
public:
    explicit CDialog(UINT nIDTemplate, void* pParentWnd = nullptr) : m_nIDTemplate(nIDTemplate) {
        (void)pParentWnd;
    }

    UINT GetTemplateId() const { return m_nIDTemplate; }

    // IDOK, IDCANCEL, or -1 when the dialog cannot be made.
    virtual INT_PTR DoModal();

    // Called by the host while the dialog runs.
    void AttachControls(IDialogControls* pControls) { m_pControls = pControls; }
    IDialogControls* GetControls() const { return m_pControls; }
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    void EndDialog(int nResult);
    bool IsEnded() const { return m_bEnded; }
    int GetResult() const { return m_nResult; }
    void ResetForRun() {
        m_bEnded = false;
        m_nResult = IDCANCEL;
    }

    // Moves data between the members and the controls; false when validation failed
    // (the user has been told).
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

protected:
    virtual void DoDataExchange(CDataExchange*) {}

private:
    UINT m_nIDTemplate;
    IDialogControls* m_pControls = nullptr;
    bool m_bEnded = false;
    int m_nResult = IDCANCEL;
};

// A host that plays a script: each run types texts into controls and presses OK
// or Cancel, in order. Used by tests and by the batch runner.
class CScriptedDialogHost : public IDialogHost {
public:
    struct Action {
        enum Kind { Type, OK, Cancel } kind;
        int nIDC = 0;
        std::string text;
    };
    struct Run {
        std::vector<Action> actions;
    };
    // What one run saw.
    struct Seen {
        UINT nIDTemplate = 0;
        std::map<int, std::string> opened; // control texts when the dialog opened
        std::map<int, std::string> closed; // control texts when it closed
        int nFocus = 0;                    // control focused and selected last
        INT_PTR result = 0;
    };

    std::vector<Run> runs; // consumed from the front; none left: Cancel
    std::vector<Seen> seen;
    bool bCannotCreate = false; // act as if the dialog could not be made

    INT_PTR RunModal(CDialog& dlg) override;

    static Action TypeText(int nIDC, std::string text) { return {Action::Type, nIDC, std::move(text)}; }
    static Action PressOK() { return {Action::OK, 0, {}}; }
    static Action PressCancel() { return {Action::Cancel, 0, {}}; }
};

// A dialog's values taken from texts as the dialog takes them from its fields, with
// no dialog shown: the fields opened as the dialog opens them, the texts put in
// (the others keep what they opened with), then the dialog's own exchange, its
// rules, conversions and messages. False when the exchange refused them: what it
// said went to the message host, and *pnField names the field it returned to.
bool AfxExchangeTexts(CDialog& dlg, const std::map<int, std::string>& texts, int* pnField = nullptr);

// Installs a dialog host for the lifetime of a scope.
class CDialogHostScope {
public:
    explicit CDialogHostScope(IDialogHost* pHost) : m_pPrev(AfxSetDialogHost(pHost)) {}
    ~CDialogHostScope() { AfxSetDialogHost(m_pPrev); }
    CDialogHostScope(const CDialogHostScope&) = delete;
    CDialogHostScope& operator=(const CDialogHostScope&) = delete;

private:
    IDialogHost* m_pPrev;
};
