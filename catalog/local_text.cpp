/*
 * Copies valid UTF-8 through and writes one "?" per invalid run.
 */
#include "catalog/local_text.h"

#include "support/core/utf8.h"

namespace pricewren {

std::string utf8ToLocal(std::string_view bytes) {
    return replaceInvalidUtf8(bytes, "?");
}

} // namespace pricewren
