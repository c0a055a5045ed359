/*
 * Compiles a pattern through CompiledPattern, then copies each match and its capture groups into a
 * Collection that the 1-based readers index. compile clears the stored matches and count before
 * anything else. execute builds a fresh Collection and swaps it in, with its count, once the walk
 * is done. replace needs only the pattern and leaves the stored matches as they are. Copies of a
 * matcher share the pattern and the collection, since neither is changed after it is made.
 */
#include "support/regex/regex_matcher.h"

#include "support/regex/compiled_pattern.h"
#include "support/regex/replacement_template.h"

#include <vector>

namespace pricewren {

struct RegexMatcher::Collection {
    struct Match {
        std::string text;
        // One entry per capture group of the pattern; empty when the group took no part.
        std::vector<std::string> groups;
    };
    std::vector<Match> matches;
};

RegexMatcher::RegexMatcher() = default;
RegexMatcher::~RegexMatcher() = default;
RegexMatcher::RegexMatcher(const RegexMatcher& other) = default;
RegexMatcher& RegexMatcher::operator=(const RegexMatcher& other) = default;

bool RegexMatcher::compile(std::string_view pattern, bool ignoreCase, bool multiline, bool global) {
    // The old results are dropped before compiling, so a failed compile leaves no earlier matches
    // to read.
    matches_.reset();
    count_ = 0;
    global_ = global;
    pattern_ = CompiledPattern::make(pattern, ignoreCase, multiline);
    return pattern_ != nullptr;
}

std::string RegexMatcher::getPattern() const {
    return pattern_ ? pattern_->pattern() : std::string();
}

std::string RegexMatcher::replace(std::string_view source, std::string_view replacement) const {
    if (!pattern_)
        return {};
    std::string out;
    size_t copied = 0;
    pattern_->forEachMatch(source, global_, [&](const MatchOffsets& match) {
        // copied trails the end of the previous match. For matches of a digit in "a1b2" at 1..2
        // and 3..4, the loop appends "a", the replacement, "b", the replacement.
        out.append(source.substr(copied, match.start(0) - copied));
        appendReplacement(out, replacement, source, match);
        copied = match.end(0);
    });
    // The rest after the last match; the whole source when nothing matched.
    out.append(source.substr(copied));
    return out;
}

int RegexMatcher::execute(std::string_view text) {
    if (!pattern_)
        return 0;
    auto collection = std::make_shared<Collection>();
    const int groups = pattern_->groupCount();
    pattern_->forEachMatch(text, global_, [&](const MatchOffsets& match) {
        Collection::Match& m = collection->matches.emplace_back();
        m.text = std::string(text.substr(match.start(0), match.end(0) - match.start(0)));
        // Every group gets an entry, so an unset group and an empty one both read as empty text.
        m.groups.resize(static_cast<size_t>(groups));
        for (int g = 1; g <= groups; ++g) {
            if (match.isSet(g))
                m.groups[static_cast<size_t>(g - 1)] =
                    std::string(text.substr(match.start(g), match.end(g) - match.start(g)));
        }
    });
    // count_ and matches_ are replaced together, so the readers' bounds checks against count_
    // match the stored vector.
    count_ = static_cast<int>(collection->matches.size());
    matches_ = std::move(collection);
    return count_;
}

int RegexMatcher::matchCount() const {
    return count_;
}

std::string RegexMatcher::matchText(int match) const {
    if (!matches_ || match < 1 || match > count_)
        return {};
    return matches_->matches[static_cast<size_t>(match - 1)].text;
}

std::string RegexMatcher::subMatchText(int match, int group) const {
    if (!matches_ || match < 1 || match > count_)
        return {};
    const auto& groups = matches_->matches[static_cast<size_t>(match - 1)].groups;
    if (group < 1 || group > static_cast<int>(groups.size()))
        return {};
    return groups[static_cast<size_t>(group - 1)];
}

int RegexMatcher::subMatchCount() const {
    if (!matches_ || count_ == 0)
        return 0;
    // Every match holds the same number of group entries, so the first one's size stands for all.
    return static_cast<int>(matches_->matches.front().groups.size());
}

} // namespace pricewren
