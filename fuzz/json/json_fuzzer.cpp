// Parses arbitrary bytes, then asks paths built from the document's own names and from the
// input itself, and aborts when the indexed answer differs from the plain walk.

#include "support/json/json_document.h"
#include "tests/support/json/literal_walk.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void check(const pricewren::JsonDocument& doc, const std::vector<pricewren::JsonNode>& nodes,
           const std::string& path) {
    using pricewren::testing::WalkAnswer;
    const WalkAnswer expected = pricewren::testing::literalWalk(nodes, path);
    WalkAnswer fast;
    fast.value = doc.getValue(path, &fast.type, &fast.position);
    WalkAnswer exact;
    exact.value = doc.getValueExact(path, &exact.type, &exact.position);
    const int count = doc.memberCount(path);
    if (!(fast == expected) || !(exact == expected) ||
        count != pricewren::testing::literalMemberCount(nodes, path)) {
        std::fprintf(stderr, "mismatch for path '%s': walk %d/%d, index %d/%d, exact %d/%d\n",
                     path.c_str(), expected.position, expected.type, fast.position, fast.type,
                     exact.position, exact.type);
        std::abort();
    }
    doc.getValue(path, nullptr, nullptr, true); // decoding must not trip the sanitizers
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The first line, when there is one, also serves as a path.
    const std::size_t newline = bytes.find('\n');
    pricewren::JsonDocument doc;
    doc.parse(bytes);
    std::vector<pricewren::JsonNode> nodes;
    doc.allNodes(nodes);
    if (nodes.size() > 4000) {
        return 0; // the plain walk is quadratic over many queries; keep runs quick
    }

    std::vector<std::string> paths = {"", ".", "[0]", "[0][0]"};
    if (newline != std::string_view::npos && newline < 64) {
        paths.emplace_back(bytes.substr(0, newline));
    }
    // The chain of names above each node, as the walk would see it on sound nesting, and the
    // same chain with the last level's name repeated from an earlier node.
    std::vector<std::string> levels;
    for (std::size_t k = 1; k < nodes.size() && paths.size() < 200; ++k) {
        const int level = nodes[k].depth - 1;
        if (level < 1 || level > 32) {
            continue;
        }
        levels.resize(static_cast<std::size_t>(level));
        levels.back() = nodes[k].name;
        std::string path;
        for (std::size_t d = 0; d < levels.size(); ++d) {
            const bool index = !levels[d].empty() && levels[d][0] == '[';
            if (d > 0 && !(index && k % 2)) {
                path += '.';
            }
            path += levels[d];
        }
        paths.push_back(path);
        paths.push_back(path + "." + nodes[(k * 7) % nodes.size()].name);
    }
    for (const std::string& path : paths) {
        check(doc, nodes, path);
    }

    // Copies answer alike.
    pricewren::JsonDocument copy(doc);
    if (copy.nodeCount() != doc.nodeCount() ||
        copy.getValue(paths.back()) != doc.getValue(paths.back())) {
        std::abort();
    }
    return 0;
}
