/*
 * Passes texts through one replaceable lookup function, or returns them unchanged while none is
 * installed.
 */
#include "framework/Translate.h"

#include <utility>

namespace {

// Built on first use, so static initialisers elsewhere can call it.
AfxTranslator& Translator() {
    static AfxTranslator translator;
    return translator;
}

} // namespace

AfxTranslator AfxSetTranslator(AfxTranslator translator) {
    return std::exchange(Translator(), std::move(translator));
}

std::string AfxTr(const char* pszContext, std::string_view source) {
    const AfxTranslator& translator = Translator();
    return translator ? translator(pszContext, source) : std::string(source);
}
