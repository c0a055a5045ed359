/*
 * Scans the replacement once from left to right, copying plain bytes and expanding each dollar
 * sequence from the match offsets into the subject. A dollar that starts no known sequence is
 * copied as it is, and the scan goes on at the very next byte.
 */
#include "support/regex/replacement_template.h"

namespace pricewren {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A group that took no part appends nothing.
void appendPair(std::string& out, std::string_view subject, const MatchOffsets& match, int pair) {
    if (match.isSet(pair))
        out.append(subject.substr(match.start(pair), match.end(pair) - match.start(pair)));
}

} // namespace

void appendReplacement(std::string& out, std::string_view replacement, std::string_view subject,
                       const MatchOffsets& match) {
    // Pair 0 is the whole match, so the groups are the pairs after it.
    const int groups = match.pairCount - 1;
    size_t i = 0;
    while (i < replacement.size()) {
        const char c = replacement[i];
        // A final lone "$" has nothing to expand and is copied.
        if (c != '$' || i + 1 == replacement.size()) {
            out.push_back(c);
            ++i;
            continue;
        }
        const char next = replacement[i + 1];
        if (next == '$') {
            out.push_back('$');
            i += 2;
        } else if (next == '&') {
            appendPair(out, subject, match, 0);
            i += 2;
        } else if (next == '`') {
            out.append(subject.substr(0, match.start(0)));
            i += 2;
        } else if (next == '\'') {
            out.append(subject.substr(match.end(0)));
            i += 2;
        } else if (isDigit(next)) {
            // Two digits name a group when the pattern has that many; otherwise one digit does.
            const int one = next - '0';
            const bool hasSecond = i + 2 < replacement.size() && isDigit(replacement[i + 2]);
            const int two = hasSecond ? one * 10 + (replacement[i + 2] - '0') : 0;
            // With 12 groups, "$12" names group 12. With 3 groups, it names group 1, followed by a
            // literal "2".
            if (hasSecond && two >= 1 && two <= groups) {
                appendPair(out, subject, match, two);
                i += 3;
            } else if (one >= 1 && one <= groups) {
                appendPair(out, subject, match, one);
                i += 2;
            } else {
                // For "$0" or a group number past the count, only "$" is copied here; the digit is
                // copied on the next pass.
                out.push_back('$');
                ++i;
            }
        } else {
            out.push_back('$');
            ++i;
        }
    }
}

} // namespace pricewren
