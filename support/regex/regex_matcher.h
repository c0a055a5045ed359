#pragma once
// RegexMatcher: compile a pattern, run it over a text, read matches and capture groups by
// 1-based number. The dialect is the one the rate pages and cookie headers are written for:
// "." does not match a line break, "*?" is lazy; ignore case, multi-line and global default to
// on. A work limit keeps a hostile page from holding a thread: the run then finds no further
// match. Valid UTF-8 text is matched by character, any other text (a mis-encoded page) by byte.

#include <memory>
#include <string>
#include <string_view>

namespace pricewren {

class CompiledPattern;

class RegexMatcher {
public:
    RegexMatcher();
    ~RegexMatcher();
    RegexMatcher(const RegexMatcher& other);
    RegexMatcher& operator=(const RegexMatcher& other);

    // False when the pattern does not compile; every later call then gives empty results.
    bool compile(std::string_view pattern, bool ignoreCase = true, bool multiline = true,
                 bool global = true);
    std::string getPattern() const;
    // Replaces matches (all of them with global on) by the replacement, where $1..$99 stand for
    // groups, $& for the whole match, $` and $' for the text before and after it, $$ for "$".
    // Empty text when no pattern is compiled.
    std::string replace(std::string_view source, std::string_view replacement) const;
    // Runs the pattern; returns the number of matches and keeps them for the readers below.
    int execute(std::string_view text);
    int matchCount() const;
    // Empty for a match number outside 1..matchCount().
    std::string matchText(int match) const;
    // Empty for a match or group that does not exist or took no part.
    std::string subMatchText(int match, int group) const;
    // Groups of the first match; 0 when the last run found nothing.
    int subMatchCount() const;

private:
    struct Collection;
    // Both are immutable once made, so copies share them, as copies of the platform object
    // shared its compiled pattern and its last match collection.
    std::shared_ptr<const CompiledPattern> pattern_;
    std::shared_ptr<const Collection> matches_;
    bool global_ = true;
    int count_ = 0;
};

} // namespace pricewren
