// Loads arbitrary bytes as XML, walks the tree it built and checks that paths, the child
// collector and the writer agree with it.
#include "support/xml/xml_document.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using pricewren::XmlDocument;
using pricewren::XmlNode;

namespace {

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    XmlDocument doc;
    const bool loaded = doc.loadBytes(bytes);
    // A load counts as successful exactly when it built at least one node, so a failed load must
    // leave the document empty.
    require(loaded == (doc.nodeCount() > 0));

    std::vector<XmlNode> nodes;
    // Nodes are numbered from 1 and kept 0-based in nodes. Each node must report its own number
    // and a parent numbered below it, so the walk can never loop, plus totals that match the lists
    // it returned.
    for (int n = 1; n <= doc.nodeCount(); ++n) {
        require(doc.nodeAt(n, nodes.emplace_back()));
        const XmlNode& node = nodes.back();
        require(node.number == n);
        require(node.parent >= 0 && node.parent < n);
        require(node.childTotal == static_cast<int>(node.children.size()));
        require(node.attributeTotal == static_cast<int>(node.attributes.size()));
        require(node.name.find('\0') == std::string::npos);
        require(node.text.find('\0') == std::string::npos);
    }
    // Rebuilt from the flat list alone, each node's children must equal what nodeAt reported, in
    // the same order.
    for (int n = 1; n <= doc.nodeCount(); ++n) {
        std::vector<int> collected;
        XmlDocument::collectChildren(nodes, n, collected);
        require(collected == nodes[static_cast<std::size_t>(n) - 1].children);
    }

    // Only a loaded document has node 1 as its root. "@i" picks the i-th child by position and
    // "#n" the node numbered n, so both forms must reach the same child, and one past the last
    // child must resolve below 1.
    if (loaded) {
        const XmlNode& root = nodes.front();
        for (int i = 1; i <= root.childTotal; ++i) {
            const int child = root.children[static_cast<std::size_t>(i) - 1];
            require(doc.resolvePath("@1/@" + std::to_string(i)) == child);
            require(doc.resolvePath("#1/#" + std::to_string(child)) == child);
        }
        require(doc.resolvePath("@1/@" + std::to_string(root.childTotal + 1)) < 1);
    }

    // The paths the price query asks, whatever the input.
    std::string text = "unset";
    int count = -1;
    // From here on, only freedom from crashes and sanitizer reports is checked, not the answers.
    if (doc.childCountAt("offerRatingResults", count)) {
        for (int i = 1; i <= count && i <= 4; ++i) {
            const std::string base = "offerRatingResults/@" + std::to_string(i);
            doc.textAt(base + "/offerId", text);
            doc.textAt(base + "/rating/finalTotalAmount", text);
        }
    }
    std::vector<std::string> names;
    doc.childNamesAt("@1", names);
    doc.attributeNamesAt("@1/@1", names);
    doc.attributeAt("@1/#2", "@1", text);
    bool found = false;
    // An empty step and "@0" in one path exercise the path parser's edge cases.
    doc.attributeCountOf("a//b/@0", &found);

    const std::string written = doc.toText();
    // The writer yields text exactly when the load succeeded.
    require(written.empty() == !loaded);
    return 0;
}
