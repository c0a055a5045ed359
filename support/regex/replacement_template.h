#pragma once
// Expands a replacement text for one match: $1..$99 stand for capture groups, $& for the whole
// match, $` for the text before it, $' for the text after it and $$ for a dollar sign. A
// reference to a group the pattern does not have stays as written; a group that took no part
// gives nothing.

#include "support/regex/compiled_pattern.h"

#include <string>
#include <string_view>

namespace pricewren {

void appendReplacement(std::string& out, std::string_view replacement, std::string_view subject,
                       const MatchOffsets& match);

} // namespace pricewren
