#include "platform/format/Traslittera.h"

#include <memory>
#include <unicode/translit.h>
#include <unicode/unistr.h>

QString TraslitteraInAscii(const QString& testo)
{
    // Building the transform reads ICU's rule data: once per thread (an
    // ICU transliterator is not to be shared between threads).
    thread_local const std::unique_ptr<icu::Transliterator> traslitteratore = [] {
        UErrorCode stato = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> creato(
            icu::Transliterator::createInstance("Any-Latin; Latin-ASCII", UTRANS_FORWARD, stato));
        return U_SUCCESS(stato) ? std::move(creato) : nullptr;
    }();
    if (!traslitteratore || testo.isEmpty())
        return testo;
    icu::UnicodeString unicode(reinterpret_cast<const UChar*>(testo.utf16()), int32_t(testo.size()));
    traslitteratore->transliterate(unicode);
    return QString(reinterpret_cast<const QChar*>(unicode.getBuffer()), unicode.length());
}
