/*
 * Asks fontconfig for the best match twice at most: first for a font that covers Chinese, then
 * with no language condition. A failed search leaves the caller's path and index untouched, so the
 * second starts clean.
 */
#include "backend/fonts/FontFile.h"

#include <fontconfig/fontconfig.h>

namespace bs {
namespace {

bool FindFont(const char* lang, std::string& path, int& index) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return false;
    if (lang) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;
    bool ok = false;
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
        bool covers = true;
        if (lang) {
            // fontconfig always returns its best guess; only take it if it has the glyphs.
            FcLangSet* langs = nullptr;
            // The set still belongs to the match and is not freed here. A font for the same
            // language but another territory also passes, since only FcLangDifferentLang is
            // refused.
            covers = FcPatternGetLangSet(match, FC_LANG, 0, &langs) == FcResultMatch && langs &&
                     FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>(lang)) != FcLangDifferentLang;
        }
        if (covers) {
            int i = 0;
            if (FcPatternGetInteger(match, FC_INDEX, 0, &i) != FcResultMatch) i = 0;
            // The string lives inside the match, so it is copied before FcPatternDestroy.
            path = reinterpret_cast<const char*>(file);
            index = i;
            ok = true;
        }
    }
    FcPatternDestroy(match);
    return ok;
}

}  // namespace

bool FindGameFont(std::string& path, int& index, bool& hasChinese) {
    hasChinese = FindFont("zh-cn", path, index);
    return hasChinese || FindFont(nullptr, path, index);
}

}  // namespace bs
