/*
 * Turns a dialog template into a live QDialog and runs it modally on behalf of a CDialog. RunModal
 * looks up the template and an owner window, then a CTemplateDialog on the stack builds the
 * widgets and lends itself to the CDialog as its view of the controls while Run lasts. Button
 * clicks and keys come back through accept and reject to the CDialog's OnOK and OnCancel, and the
 * window closes once the CDialog reports itself ended. The template id stored on each widget is
 * the key by which it is found again.
 */
#include "framework/qt/QtDialogHost.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVariant>
#include <algorithm>
#include <vector>

#include "framework/DialogTemplate.h"
#include "framework/qt/QtMessageHost.h"
#include "framework/qt/Translation.h"

namespace {

const char* const kControlIdProperty = "lobuControlId";
// The dialog's widgets, built in template order. It is also the exchange's view
// of the controls while the dialog runs.
class CTemplateDialog : public QDialog, public IDialogControls {
public:
    CTemplateDialog(const DialogTemplate& t, CDialog& dlg, QWidget* pOwner)
        : QDialog(pOwner, kAfxDialogFlags), m_dlg(dlg) {
        setObjectName(QStringLiteral("dialog%1").arg(t.nID));
        setWindowTitle(AfxTrQ("Dialog", t.pszCaption));

        // The template's own face is a Windows font; the application's face at the
        // template's size stands in, and the dialog units follow its metrics.
        QFont font = QApplication::font();
        font.setPointSize(t.nPointSize);
        setFont(font);
        const QFontMetrics fm(font);
        // Both base units must be set before the first AddControl: PixelsX and PixelsY read them,
        // and they are 0 until here.
        m_nBaseX = AfxAverageCharWidth(
            fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")));
        m_nBaseY = fm.height();

        for (const DialogItemTemplate& item : t.items)
            AddControl(item);
        // Links neighbours pairwise: stops a, b, c give a to b, then b to c. Starting at 1 makes
        // this a no-op for no stops or a single one.
        for (std::size_t i = 1; i < m_tabStops.size(); ++i)
            QWidget::setTabOrder(m_tabStops[i - 1], m_tabStops[i]);
        setFixedSize(PixelsX(t.cx), PixelsY(t.cy));
    }

    int Run() {
        // Attached before OnInitDialog, so that the dialog can already reach its controls there.
        m_dlg.AttachControls(this);
        // When OnInitDialog returns false the focus is left alone, so a choice made in there
        // stands.
        if (m_dlg.OnInitDialog() && !m_tabStops.empty()) {
            // The focus starts in the first tab stop, an edit's text selected.
            QWidget* pFirst = m_tabStops.front();
            pFirst->setFocus(Qt::TabFocusReason);
            if (auto* pEdit = qobject_cast<QLineEdit*>(pFirst))
                pEdit->selectAll();
        }
        // The owner takes no input meanwhile.
        setWindowModality(parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
        exec();
        // Detached while the widgets still exist; this object dies as soon as RunModal leaves its
        // block.
        m_dlg.AttachControls(nullptr);
        // exec can also return because the window was hidden from elsewhere; without an ended
        // CDialog that counts as a cancel.
        return m_dlg.IsEnded() ? m_dlg.GetResult() : IDCANCEL;
    }

    // OK (the button or Enter): the dialog's exchange decides whether it closes.
    void accept() override {
        // The base class's accept is not called, so an OnOK that does not end the dialog leaves it
        // open.
        m_dlg.OnOK();
        FinishIfEnded();
    }
    // Cancel, Escape and the close box.
    void reject() override {
        m_dlg.OnCancel();
        FinishIfEnded();
    }

    // An unknown id gives an empty string, since qobject_cast passes null through; so does a
    // control of another type.
    std::string GetText(int nIDC) const override {
        const QWidget* p = Control(nIDC);
        if (const auto* pEdit = qobject_cast<const QLineEdit*>(p))
            return pEdit->text().toStdString();
        if (const auto* pLabel = qobject_cast<const QLabel*>(p))
            return pLabel->text().toStdString();
        if (const auto* pButton = qobject_cast<const QPushButton*>(p))
            return pButton->text().toStdString();
        return {};
    }
    void SetText(int nIDC, const std::string& text) override {
        QWidget* p = Control(nIDC);
        if (auto* pEdit = qobject_cast<QLineEdit*>(p)) {
            pEdit->setText(QString::fromStdString(text));
            // setText leaves the cursor at the end, which would scroll a long text's beginning out
            // of sight.
            pEdit->setCursorPosition(0);
        } else if (auto* pLabel = qobject_cast<QLabel*>(p)) {
            pLabel->setText(QString::fromStdString(text));
        } else if (auto* pButton = qobject_cast<QPushButton*>(p)) {
            pButton->setText(QString::fromStdString(text));
        }
    }
    void FocusAndSelectAll(int nIDC) override {
        QWidget* p = Control(nIDC);
        if (!p)
            return;
        p->setFocus(Qt::OtherFocusReason);
        if (auto* pEdit = qobject_cast<QLineEdit*>(p))
            pEdit->selectAll();
    }

protected:
    void showEvent(QShowEvent* pEvent) override {
        // The constructor has fixed the size, so the position can be worked out before the base
        // class handles the event.
        AfxCentreOnOwner(this);
        QDialog::showEvent(pEvent);
    }

private:
    int PixelsX(int nUnits) const { return AfxDialogUnitsToPixelsX(nUnits, m_nBaseX); }
    int PixelsY(int nUnits) const { return AfxDialogUnitsToPixelsY(nUnits, m_nBaseY); }

    QWidget* Control(int nIDC) const { return CQtDialogHost::FindControl(this, nIDC); }

    void FinishIfEnded() {
        if (m_dlg.IsEnded())
            done(m_dlg.GetResult());
    }

    void AddControl(const DialogItemTemplate& item) {
        // pszText must not be null, as it is dereferenced here; an empty text skips the
        // translation lookup.
        const QString text = *item.pszText ? AfxTrQ("Dialog", item.pszText) : QString();
        QWidget* p = nullptr;
        switch (item.kind) {
        case DialogControlKind::Edit: {
            auto* pEdit = new QLineEdit(text, this);
            pEdit->setFrame((item.style & WS_BORDER) != 0);
            p = pEdit;
            break;
        }
        case DialogControlKind::DefPushButton:
        case DialogControlKind::PushButton: {
            auto* pButton = new QPushButton(text, this);
            pButton->setDefault(item.kind == DialogControlKind::DefPushButton);
            const int nID = item.nID;
            // The id is captured by value because the lambda outlives this call and its item
            // reference.
            QObject::connect(pButton, &QPushButton::clicked, this, [this, nID] { OnButton(nID); });
            p = pButton;
            break;
        }
        case DialogControlKind::LText: {
            auto* pLabel = new QLabel(this);
            // Plain text, so an ampersand or a '<' is shown as typed.
            pLabel->setTextFormat(Qt::PlainText);
            pLabel->setText(text);
            pLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            p = pLabel;
            break;
        }
        }
        // Relies on a case above having set p, so a new control kind needs its own case. Items
        // without a positive id are numbered as they come: static0, static1 and so on.
        p->setObjectName(item.nID > 0 ? QStringLiteral("control%1").arg(item.nID)
                                      : QStringLiteral("static%1").arg(m_nStatics++));
        p->setProperty(kControlIdProperty, item.nID);
        p->setGeometry(PixelsX(item.x), PixelsY(item.y), PixelsX(item.cx), PixelsY(item.cy));
        p->setEnabled((item.style & WS_DISABLED) == 0);
        // An edit or button that is no tab stop still takes the focus by mouse, but Tab passes it
        // by; a label keeps its default policy.
        if (item.style & WS_TABSTOP) {
            p->setFocusPolicy(Qt::StrongFocus);
            m_tabStops.push_back(p);
        } else if (item.kind != DialogControlKind::LText) {
            p->setFocusPolicy(Qt::ClickFocus);
        }
    }

    // Ids other than IDOK and IDCANCEL do nothing here.
    void OnButton(int nID) {
        if (nID == IDOK)
            accept();
        else if (nID == IDCANCEL)
            reject();
    }

    CDialog& m_dlg;
    int m_nBaseX = 0;
    int m_nBaseY = 0;
    int m_nStatics = 0;
    // Not owned: the widgets are children of this dialog, which deletes them.
    std::vector<QWidget*> m_tabStops;
};

} // namespace

void AfxCentreOnOwner(QWidget* pWnd) {
    QWidget* pOwner = pWnd->parentWidget() ? pWnd->parentWidget()->window() : nullptr;
    // A hidden owner (printing from the command line) has no place to centre on.
    if (!pOwner || !pOwner->isVisible())
        return;
    QRect r(QPoint(0, 0), pWnd->size());
    r.moveCenter(pOwner->mapToGlobal(pOwner->rect().center()));
    if (const QScreen* pScreen = pOwner->screen()) {
        const QRect avail = pScreen->availableGeometry();
        // For a 400 pixel wide dialog centred at x = 1850 on a screen spanning 0 to 1919, the
        // right edge moves from 2050 to 1919 and the left one to 1520.
        r.moveRight(std::min(r.right(), avail.right()));
        r.moveBottom(std::min(r.bottom(), avail.bottom()));
        // Left and top are clamped last, so a window larger than the screen keeps its title side
        // and left edge in view.
        r.moveLeft(std::max(r.left(), avail.left()));
        r.moveTop(std::max(r.top(), avail.top()));
    }
    // The client area's geometry: the frame the window manager adds goes around it.
    pWnd->setGeometry(r);
}

INT_PTR CQtDialogHost::RunModal(CDialog& dlg) {
    const DialogTemplate* pTemplate = AfxFindDialogTemplate(dlg.GetTemplateId());
    if (!pTemplate)
        return -1;
    // A dialog opened from another dialog must stand over that one, so the active modal widget
    // goes before the owner set.
    QWidget* pOwner = QApplication::activeModalWidget();
    if (!pOwner)
        pOwner = m_pOwner;
    if (!pOwner)
        pOwner = CQtMessageHost::FindOwner();
    if (pOwner)
        pOwner = pOwner->window();
    // The owner can be destroyed while the dialog's event loop runs; the QPointer then turns null.
    const QPointer<QWidget> pGuard = pOwner;
    INT_PTR nResult = IDCANCEL;
    {
        // The inner block destroys the dialog before the owner is activated below.
        CTemplateDialog qdlg(*pTemplate, dlg, pOwner);
        nResult = qdlg.Run();
    }
    // The owner takes the keyboard back, also without a window manager.
    if (pGuard && pGuard->isVisible())
        pGuard->activateWindow();
    return nResult;
}

QWidget* CQtDialogHost::FindControl(const QWidget* pDialog, int nIDC) {
    // A child without the property reads as id 0, so ids of 0 or less must not be searched for.
    if (!pDialog || nIDC <= 0)
        return nullptr;
    // Direct children only, which leaves out widgets nested inside a control. With duplicate ids
    // the first match wins.
    for (QWidget* p : pDialog->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (p->property(kControlIdProperty).toInt() == nIDC)
            return p;
    }
    return nullptr;
}
