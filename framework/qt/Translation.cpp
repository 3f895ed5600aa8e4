#include "framework/qt/Translation.h"

#include <QCoreApplication>
#include <QTranslator>
#include <memory>

#include "framework/Translate.h"

// The English translation's bytes, built from resources/lobu_en.ts.
extern const unsigned char kLobuEnQm[];
extern const int kLobuEnQmSize;

namespace {

// Looked up directly, so that a program without an application object (lobu-run's
// pictures) translates as the window does.
std::unique_ptr<QTranslator>& Installed() {
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

QString Translated(const char* pszContext, const char* pszSource) {
    if (const std::unique_ptr<QTranslator>& translator = Installed()) {
        QString text = translator->translate(pszContext, pszSource);
        if (!text.isEmpty())
            return text;
    }
    return QString::fromUtf8(pszSource);
}

} // namespace

bool AfxSetLanguage(const QString& language) {
    std::unique_ptr<QTranslator>& installed = Installed();
    if (installed && QCoreApplication::instance())
        QCoreApplication::removeTranslator(installed.get());
    installed.reset();
    AfxSetTranslator({});
    if (language != QLatin1String("en"))
        return true;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(kLobuEnQm, kLobuEnQmSize))
        return false;
    installed = std::move(translator);
    // Qt's own dialogs' texts are English already; ours go through the lookup.
    if (QCoreApplication::instance())
        QCoreApplication::installTranslator(installed.get());
    AfxSetTranslator([](const char* pszContext, std::string_view source) {
        const std::string text(source);
        return Translated(pszContext, text.c_str()).toStdString();
    });
    return true;
}

QString AfxGetLanguage() {
    return Installed() ? QStringLiteral("en") : QStringLiteral("ro");
}

QString AfxTrQ(const char* pszContext, const char* pszSource) {
    return Translated(pszContext, pszSource);
}
