// What every widget test class checks after each test: it left no top-level
// window behind (windows already scheduled for deletion are deleted first). A
// class that keeps one main window for all its cases names it: that window and
// what belongs to it (its menus) may stay, but no dialog of it may stay open.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QStringList>
#include <QWidget>
#include <QtTest>

inline void VerifyNoWindowsLeft(const QWidget* pKept = nullptr) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto belongsToKept = [pKept](const QWidget* pWidget) {
        for (const QWidget* p = pWidget; p; p = p->parentWidget())
            if (p == pKept)
                return true;
        return false;
    };
    QStringList left;
    for (QWidget* pWidget : QApplication::topLevelWidgets()) {
        if (pKept && belongsToKept(pWidget) && !(qobject_cast<QDialog*>(pWidget) && pWidget->isVisible()))
            continue;
        // A document window that is not maximized keeps its hidden title-bar
        // controls detached, as top-level widgets, until it is maximized again.
        if (pKept && pWidget->isHidden() &&
            QByteArray(pWidget->metaObject()->className()).startsWith("QMdi::"))
            continue;
        left << QStringLiteral("%1 '%2'").arg(pWidget->metaObject()->className(), pWidget->windowTitle());
    }
    QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("left behind: ") + left.join(QStringLiteral(", "))));
}
