// The languages of the program's texts: Romanian, as the texts are written, or English
// from the translation built into the program (resources/lobu_en.ts).
#pragma once

#include <QString>

// "ro" or "en": the language the texts are shown in from now on; any other name
// gives Romanian. False when the English translation cannot be loaded.
bool AfxSetLanguage(const QString& language);
QString AfxGetLanguage();
// A text of the Qt half of the program, through the translation.
QString AfxTrQ(const char* pszContext, const char* pszSource);
