#pragma once
// Name texts for finding and ordering games: the characters each use ignores, traditional to
// simplified Chinese, pinyin initials and the first-letter key of the name order.

#include <string>
#include <string_view>

namespace pricewren {

// Deletes " ", ":", "：", "《", "》", "-", "'" and "‘", each everywhere, in that order.
std::string normaliseForSearch(std::string_view text);

// The name order's list: as normaliseForSearch, but "’" (right quotation mark) in place of "‘".
std::string normaliseForNameSort(std::string_view text);

// Traditional to simplified Chinese characters (OpenCC, t2s). The converter is made once and
// shared by every thread; when it cannot be made the text comes back unchanged. Byte lengths may
// change. ASCII text is returned as it is without asking the converter.
std::string toSimplifiedChinese(std::string_view text);

// Whether the traditional-to-simplified converter could be made (made on first call).
bool simplifiedChineseAvailable();

// Each Chinese character that has a reading becomes the first letter of its pinyin (ICU
// Han-Latin, tone marks dropped); every other character, ASCII included, is kept as it is.
// Readings are looked up once per character and remembered.
std::string pinyinInitials(std::string_view text);

// Makes both converters now (they take a while to load), so that the first sort or search does
// not wait for them. Any thread.
void prepareChineseConverters();

// The key of the name order for an already normalised and simplified name: the 1-based position
// of the first byte of its lower-cased pinyin initials in "abcdefghijklmnopqrstuvwxyz0123456789",
// -1 when that byte is not in it, 1 when the name is empty.
int nameInitialKey(std::string_view simplifiedName);

// What orders names with the same first-letter key, for an already normalised and simplified
// name: the pinyin initials of the whole name, then the name itself (ASCII letters lower-cased),
// as one text compared byte by byte. Each initial ranks as the first-letter key ranks it: any
// other character before a to z, then 0 to 9.
std::string nameTieKey(std::string_view simplifiedName);

// Case-insensitive (ASCII letters only) substring test of an already lower-cased needle in an
// already lower-cased text. A match never starts inside a multi-byte UTF-8 character of the
// text. An empty needle occurs in every non-empty text.
bool containsAtCharacter(std::string_view lowerText, std::string_view lowerNeedle);

// The search's test of one row: the needle in its search name, or else in the simplified form
// of that name (empty when it is the same).
bool searchNameMatches(std::string_view searchName, std::string_view simplifiedSearchName,
                       std::string_view lowerNeedle);

} // namespace pricewren
