// The program's texts in the user's language. Every text a user reads is looked up
// here by the part of the program it belongs to and its own words as written; until
// a language is installed (framework/qt/Translation), a text is itself.
#pragma once

#include <functional>
#include <string>
#include <string_view>

using AfxTranslator = std::function<std::string(const char* pszContext, std::string_view source)>;

// Installs the lookup (empty: none, every text itself); returns the one before.
AfxTranslator AfxSetTranslator(AfxTranslator translator);
std::string AfxTr(const char* pszContext, std::string_view source);
// Marks a text for the translation where it is written and looked up apart.
constexpr const char* AfxTrNoop(const char* /*pszContext*/, const char* pszSource) {
    return pszSource;
}
