// A Qt application for as long as one picture takes, for lobu-run's drawing: fonts,
// images and charts need one. Without a display it is the offscreen one. It must not
// live on until the program's static objects end: that would outlive parts of Qt.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <cstdio>
#include <memory>

template <class TApp> class COffscreenApp {
public:
    COffscreenApp() {
        if (QCoreApplication::instance())
            return;
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Standard error carries the runner's own messages; Qt's notes about its
        // environment (a missing runtime folder, say) are not for the user.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
            if (type == QtCriticalMsg || type == QtFatalMsg)
                std::fprintf(stderr, "lobu-run: %s\n", qPrintable(msg));
        });
        m_pApp = std::make_unique<TApp>(m_argc, m_argv);
    }
    // Whether the running application is of the kind asked for.
    bool Usable() const { return qobject_cast<TApp*>(QCoreApplication::instance()) != nullptr; }

private:
    int m_argc = 1;
    char m_name[9] = "lobu-run";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<TApp> m_pApp;
};
