// By ICU's canonical decomposition, which is the same in every locale: a
// letter followed by combining marks only is an accented letter.
#include "font/accents.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace {

bool is_mark(UChar32 c)
{
    const int8_t type = u_charType(c);
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK ||
           type == U_COMBINING_SPACING_MARK;
}

}  // namespace

char32_t accented_base(char32_t c)
{
    UErrorCode error = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(error);
    icu::UnicodeString parts;
    if (U_FAILURE(error) || !nfd->getDecomposition(UChar32(c), parts))
        return 0;
    const UChar32 base = parts.char32At(0);
    if (!u_isalpha(base) || parts.countChar32() < 2)
        return 0;
    for (int32_t k = parts.moveIndex32(0, 1); k < parts.length(); k = parts.moveIndex32(k, 1))
        if (!is_mark(parts.char32At(k)))
            return 0;
    return char32_t(base);
}
