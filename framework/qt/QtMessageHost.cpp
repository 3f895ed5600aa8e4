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

// A long path has no space to wrap at, and the box would clip it: every word longer
// than a line may break after each "/", and every kLine characters failing that.
// The breaks are zero-width spaces, seen by the line breaker only.
QString Wrappable(const QString& text) {
    constexpr qsizetype kLine = 48;
    const QChar zwsp(0x200B);
    QString out;
    qsizetype nWordStart = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !text[i].isSpace())
            continue;
        const QString word = text.mid(nWordStart, i - nWordStart);
        if (word.size() <= kLine) {
            out += word;
        } else {
            qsizetype nRun = 0;
            for (const QChar c : word) {
                out += c;
                ++nRun;
                if (c == '/' || nRun >= kLine) {
                    out += zwsp;
                    nRun = 0;
                }
            }
        }
        if (i < text.size())
            out += text[i];
        nWordStart = i + 1;
    }
    return out;
}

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
    const QString strText = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    CCentredMessageBox box(IconFor(nType), QString::fromStdString(AfxLoadString(AFX_IDS_APP_TITLE)),
                           Wrappable(strText), QMessageBox::Ok, pOwner, kAfxDialogFlags);
    box.setObjectName(QStringLiteral("lobuMessageBox"));
    // Our texts are plain: a '<' must never turn them into markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    // The modality above re-parents the box with plain dialog flags: set ours again.
    box.setWindowFlags(kAfxDialogFlags);
    // Ctrl+C copies the caption, the text and the button, as the system's message
    // boxes do, so a user (or a script) can take the message along.
    auto* pCopy = new QShortcut(QKeySequence::Copy, &box);
    QObject::connect(pCopy, &QShortcut::activated, &box, [&box, &strText] {
        const QString rule = QStringLiteral("---------------------------\n");
        QGuiApplication::clipboard()->setText(rule + box.windowTitle() + '\n' + rule + strText + '\n' + rule +
                                              QStringLiteral("OK\n") + rule);
    });
    box.exec();
    // The window under the box takes the keyboard back, also where no window
    // manager hands it back (a bare X server, the offscreen platform).
    if (pOwner && pOwner->isVisible())
        pOwner->activateWindow();
    return IDOK;
}
