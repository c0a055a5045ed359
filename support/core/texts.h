#pragma once
// Text and byte-array conventions shared by the whole program.
//
// Text is UTF-8 in a std::string. Raw bytes (an HTTP body, a gzip stream) are also held in a
// std::string so that they can be handed on to a reader without a copy; the alias says which
// of the two a value is meant to be.

#include <compare>
#include <initializer_list>
#include <string>
#include <string_view>

namespace pricewren {

using Bytes = std::string;

// Joins the texts in order; the result is always a new text, also when it is empty.
std::string concatTexts(std::initializer_list<std::string_view> parts);

// Byte-wise comparison as unsigned values: -1, 0 or 1. Letter case matters.
int compareTexts(std::string_view a, std::string_view b);

// Joins byte arrays in order.
Bytes concatBytes(std::initializer_list<std::string_view> parts);

// Replaces every occurrence of `from` (non-empty) by `to`, scanning left to right.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);

// Removes every occurrence of `what` (non-empty), scanning left to right once.
std::string removeAll(std::string_view text, std::string_view what);

// ASCII-only case folding: other bytes, UTF-8 sequences included, stay as they are.
std::string asciiLower(std::string_view text);
std::string asciiUpper(std::string_view text);

// Leading and trailing spaces removed (spaces only, as the INI rules want).
std::string_view trimSpaces(std::string_view text);
// Leading and trailing spaces and tabs removed (the settings file's rule).
std::string_view trimBlanks(std::string_view text);

bool startsWith(std::string_view text, std::string_view prefix);
bool contains(std::string_view text, std::string_view part);

} // namespace pricewren
