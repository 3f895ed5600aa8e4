#include "framework/qt/QtMessageHost.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QShortcut>

#include "framework/AfxIds.h"
#include "framework/StringTable.h"
#include "framework/qt/QtDialogHost.h"

namespace {

constexpr UINT MB_ICONQUESTION = 0x0020;

QMessageBox::Icon IconFor(UINT nType) {
    switch (nType & MB_ICONMASK) {
    case MB_ICONHAND:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// A message box settles its size as it is shown; then it is centred.
class CCentredMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* pEvent) override {
        QMessageBox::showEvent(pEvent);
        AfxCentreOnOwner(this);
    }
};

} // namespace

QWidget* CQtMessageHost::FindOwner() {
    if (QWidget* p = QApplication::activeModalWidget())
        return p;
    if (QWidget* p = QApplication::activeWindow())
        return p;
    // A command can arrive while no window of ours is active (a key sent from
    // outside); the main window is still the right owner.
    for (QWidget* p : QApplication::topLevelWidgets()) {
        if (p->isVisible() && qobject_cast<QMainWindow*>(p))
            return p;
    }
    return nullptr;
}

int CQtMessageHost::ShowMessage(std::string_view text, UINT nType) {
    const QPointer<QWidget> pOwner = FindOwner();
    CCentredMessageBox box(IconFor(nType), QString::fromStdString(AfxLoadString(AFX_IDS_APP_TITLE)),
                           QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                           QMessageBox::Ok, pOwner, kAfxDialogFlags);
    box.setObjectName(QStringLiteral("lobuMessageBox"));
    // Our texts are plain: a '<' must never turn them into markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    // The modality above re-parents the box with plain dialog flags: set ours again.
    box.setWindowFlags(kAfxDialogFlags);
    // Ctrl+C copies the caption, the text and the button, as the system's message
    // boxes do, so a user (or a script) can take the message along.
    auto* pCopy = new QShortcut(QKeySequence::Copy, &box);
    QObject::connect(pCopy, &QShortcut::activated, &box, [&box] {
        const QString rule = QStringLiteral("---------------------------\n");
        QGuiApplication::clipboard()->setText(rule + box.windowTitle() + '\n' + rule + box.text() + '\n' +
                                              rule + QStringLiteral("OK\n") + rule);
    });
    box.exec();
    // The window under the box takes the keyboard back, also where no window
    // manager hands it back (a bare X server, the offscreen platform).
    if (pOwner && pOwner->isVisible())
        pOwner->activateWindow();
    return IDOK;
}
