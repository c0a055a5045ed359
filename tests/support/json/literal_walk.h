/*
 * Answers path queries over a flat JsonNode list with one forward scan: the path text is split
 * into parts, and a level counter i names which part the next node at level i must carry.
 * literalMemberCount reads a count out of the value of the container node that the walk finds.
 */
#pragma once
// The path query written the plain way: walk the whole node list from the start with a level
// counter. Slow (every query costs the whole list) but obviously right; the tests and the
// fuzzer check the document's fast answers against it.

#include "support/json/json_document.h"

#include <string>
#include <string_view>
#include <vector>

namespace pricewren::testing {

struct WalkAnswer {
    std::string value;
    int type = 0;
    int position = 0;
    bool operator==(const WalkAnswer&) const = default;
};

// Puts a '.' before each '[' and splits on '.', so "a.b[0]" gives "a", "b", "[0]". A leading empty
// part, as from "[0].x", is dropped once.
inline std::vector<std::string> literalPathParts(std::string_view path) {
    std::string spaced;
    for (const char c : path) {
        if (c == '[') {
            spaced += '.';
        }
        spaced += c;
    }
    std::vector<std::string> parts;
    std::string part;
    for (const char c : spaced) {
        if (c == '.') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    if (parts.front().empty()) {
        parts.erase(parts.begin());
    }
    return parts;
}

// Depth 1 is the root, so d counts levels below it. Nodes deeper than i are skipped, and a
// shallower one ends the matched subtree, so i falls back to d. For "a.b", a depth-2 node named a
// raises i to 2, and the next depth-3 node named b is returned.
inline WalkAnswer literalWalk(const std::vector<JsonNode>& nodes, std::string_view path) {
    WalkAnswer answer;
    if (nodes.empty()) {
        return answer;
    }
    if (path.empty()) {
        return {nodes[0].value, nodes[0].type, 1};
    }
    const std::vector<std::string> parts = literalPathParts(path);
    const int n = static_cast<int>(parts.size());
    int i = 1;
    for (std::size_t k = 1; k < nodes.size(); ++k) {
        const int d = nodes[k].depth - 1;
        if (d < 1 || d > i) {
            continue;
        }
        if (d < i) {
            i = d;
        }
        if (nodes[k].name != parts[static_cast<std::size_t>(i - 1)]) {
            continue;
        }
        if (i < n) {
            ++i;
            continue;
        }
        // Positions are 1-based with the root at 1, so the 0 of the default answer means not
        // found.
        return {nodes[k].value, nodes[k].type, static_cast<int>(k + 1)};
    }
    return answer;
}

inline int literalMemberCount(const std::vector<JsonNode>& nodes, std::string_view path) {
    const WalkAnswer answer = literalWalk(nodes, path);
    if (answer.type != jsonObject && answer.type != jsonArray) {
        return 0;
    }
    const std::string_view value = answer.value;
    // Drops two characters at each end of the value and reads the leading decimal digits that
    // remain. A value shorter than four characters counts 0.
    const std::string digits(value.size() >= 4 ? value.substr(2, value.size() - 4) : "");
    int count = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            break;
        }
        count = count * 10 + (c - '0');
    }
    return count;
}

} // namespace pricewren::testing
