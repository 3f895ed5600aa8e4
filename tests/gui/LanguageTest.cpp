// The texts' language: Help > Language chooses Romanian (the texts as written, the
// default) or English, remembered and shown from the next start; in English every
// Romanian text of the menus, strings, dialogs, the view's status line and the
// step's messages reads in English, and back in Romanian every text is as written.
#include <QActionGroup>
#include <QMenu>
#include <QtTest>

#include "ShellFixture.h"
#include "framework/AfxIds.h"
#include "framework/MenuResource.h"
#include "framework/StringTable.h"
#include "framework/qt/Translation.h"
#include "shell/LobuSettings.h"
#include "view/lobuView.h"

using namespace shelltest;

namespace {

QMenu* LanguageMenu() {
    QMenu* pHelp = CRunningApp::Popup(CRunningApp::MenuTitles().back());
    return pHelp ? pHelp->findChild<QMenu*>("LanguageMenu") : nullptr;
}

// Chooses a language in Help > Language as a click does; returns the message shown.
std::string Choose(CRunningApp& app, const QString& item) {
    QMenu* pMenu = LanguageMenu();
    if (!pMenu)
        return "(no Language menu)";
    emit pMenu->aboutToShow();
    QAction* pItem = CRunningApp::ItemOf(pMenu, item);
    if (!pItem)
        return "(no item " + item.toStdString() + ")";
    const std::size_t nBefore = app.messages.messages.size();
    pItem->trigger();
    theApp.SaveStdProfileSettings();
    return app.messages.messages.size() > nBefore ? app.messages.messages.back().text : std::string();
}

// Every menu text of both menus, as the running window shows them.
QStringList ShownMenuTexts() {
    QStringList out;
    for (QAction* pPopup : CRunningApp::Frame()->menuBar()->actions()) {
        out << pPopup->text();
        for (QAction* pItem : pPopup->menu()->actions())
            if (!pItem->isSeparator() && !pItem->menu())
                out << pItem->text();
    }
    return out;
}

QStringList WrittenMenuTexts(UINT nIDMenu) {
    QStringList out;
    for (const CMenuPopupDef& popup : AfxFindMenu(nIDMenu)->popups) {
        out << QString::fromUtf8(popup.pszText);
        for (const CMenuItemDef& item : popup.items)
            out << QString::fromUtf8(item.pszText);
    }
    return out;
}

} // namespace

class LanguageTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        AfxSetLanguage(QStringLiteral("ro"));
        VerifyNoWindowsLeft();
    }
    void englishFromTheNextStartAndRomanianAsWritten();
};

void LanguageTest::englishFromTheNextStartAndRomanianAsWritten() {
    SeedTheClock(20270105);
    QStringList romanian;
    std::string strIdle, strNewTip;
    {
        CRunningApp app;
        QVERIFY(app.Started());
        // The texts as written, and Romanian checked in the menu.
        romanian = ShownMenuTexts();
        QStringList written = WrittenMenuTexts(IDR_LOBUTYPE);
        QCOMPARE(romanian.mid(0, 3), written.mid(0, 3));
        QVERIFY(romanian.contains("Experiment nou\tCtrl+X"));
        QVERIFY(romanian.contains("&Autor"));
        strIdle = AfxLoadString(AFX_IDS_IDLEMESSAGE);
        QCOMPARE(strIdle, std::string("Ready        Ctrl+X - Experiment Nou     Ctrl+C - Pasul urmator"));
        strNewTip = AfxLoadString(ID_NEW_EXPERIMENT);
        QMenu* pMenu = LanguageMenu();
        QVERIFY(pMenu);
        emit pMenu->aboutToShow();
        QCOMPARE(pMenu->actions().size(), 2);
        QVERIFY(CRunningApp::ItemOf(pMenu, "&Română")->isChecked());
        QVERIFY(!CRunningApp::ItemOf(pMenu, "&English")->isChecked());
        // English is remembered and said; the window keeps its texts until the next start.
        QCOMPARE(Choose(app, "&English"),
                 std::string("lobu shows its texts in English from its next start."));
        QCOMPARE(theApp.GetSettings()->GetLanguage(), std::string("en"));
        QCOMPARE(ShownMenuTexts(), romanian);
    }
    {
        CRunningApp app;
        QVERIFY(app.Started());
        QCOMPARE(AfxGetLanguage(), QString("en"));
        const QStringList english = ShownMenuTexts();
        QCOMPARE(english.size(), romanian.size());
        QVERIFY(english.contains("New experiment\tCtrl+X"));
        QVERIFY(english.contains("&Author"));
        QVERIFY(!english.contains("Experiment nou\tCtrl+X"));
        // The texts that were English already stay as they were.
        QVERIFY(english.contains("Next step\tCtrl+C"));
        QCOMPARE(AfxLoadString(AFX_IDS_IDLEMESSAGE),
                 std::string("Ready        Ctrl+X - New experiment     Ctrl+C - Next step"));
        QCOMPARE(AfxLoadString(ID_NEW_EXPERIMENT),
                 std::string("Create a new set of input vectors\nNew experiment"));
        QCOMPARE(CRunningApp::Button(ID_NEW_EXPERIMENT)->toolTip(), QString("New experiment"));
        // The view's status line as drawn, and the step limit's message.
        app.NewExperiment("50", "1");
        const CLobuDoc* pDoc = app.ActiveDoc();
        QVERIFY(pDoc);
        QCOMPARE(CLobuView::DrawnStatusText(*pDoc),
                 std::string("Step 0 Centroids: 0 total error 0.000000 mean error 0.000000"));
        QCOMPARE(CLobuView::StatusText(*pDoc),
                 std::string("Step 0 Nr.centroizi: 0 eroare absoluta 0.000000 eroare medie 0.000000"));
        app.Key(Qt::Key_C, Qt::ControlModifier);
        app.Key(Qt::Key_C, Qt::ControlModifier);
        QVERIFY(!app.messages.messages.empty());
        QCOMPARE(app.messages.messages.back().text, std::string("The step limit is reached!"));
        emit LanguageMenu()->aboutToShow();
        QVERIFY(CRunningApp::ItemOf(LanguageMenu(), "&English")->isChecked());
        QCOMPARE(Choose(app, "&Română"),
                 std::string("lobu isi arata textele in romana de la urmatoarea pornire."));
        QCOMPARE(theApp.GetSettings()->GetLanguage(), std::string());
    }
    {
        // Back in Romanian every text is as written, byte for byte.
        CRunningApp app;
        QVERIFY(app.Started());
        QCOMPARE(AfxGetLanguage(), QString("ro"));
        QCOMPARE(ShownMenuTexts(), romanian);
        QCOMPARE(AfxLoadString(AFX_IDS_IDLEMESSAGE), strIdle);
        QCOMPARE(AfxLoadString(ID_NEW_EXPERIMENT), strNewTip);
    }
    EndSeededTest();
}

QTEST_MAIN(LanguageTest)
#include "LanguageTest.moc"
