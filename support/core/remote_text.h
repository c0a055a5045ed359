#pragma once
// Text that came from outside (a game's name from the store, a price text) on its way to a
// place that would act on some of its characters: a terminal (control and escape sequences), a
// notification server that reads markup, a line of JSON. Each function makes one such place
// safe and keeps everything else as it was.

#include <cstddef>
#include <string>
#include <string_view>

namespace pricewren {

// How many characters of a name a notification or a table line shows before "…".
inline constexpr std::size_t kShownNameLength = 120;

// Valid UTF-8 with invalid parts as U+FFFD, without control characters (C0, DEL, C1) and
// without the characters that reorder text (bidi embeddings, overrides, isolates and marks),
// which could make a line read differently from what it holds. A tab or line break becomes a
// space.
std::string plainRemoteText(std::string_view text);

// At most maxCharacters characters (code points) of a valid UTF-8 text, with "…" in place of
// the rest when it was longer.
std::string cutText(std::string_view text, std::size_t maxCharacters);

// The text for a body that is read as markup: '&', '<', '>', '"' and '\'' as entities.
std::string escapeMarkup(std::string_view text);

} // namespace pricewren
