#include "support/xml/xml_document.h"

#include "support/core/texts.h"
#include "support/xml/xml_text.h"

#include <algorithm>

namespace pricewren {

using xml_detail::asText;

namespace {

enum class TagKind { end, start, empty };

// Splits at every "<"; an empty piece after a final "<" is not kept.
std::vector<Bytes> splitAtOpenings(std::string_view data) {
    std::vector<Bytes> pieces;
    std::size_t from = 0;
    for (;;) {
        const auto at = data.find('<', from);
        pieces.emplace_back(data.substr(from, at == std::string_view::npos ? at : at - from));
        if (at == std::string_view::npos) {
            break;
        }
        from = at + 1;
        if (from == data.size()) {
            break;
        }
    }
    return pieces;
}

// Reads one piece after a "<" into `node` and says what kind of tag it is.
TagKind readPiece(std::string_view piece, XmlNode& node) {
    if (!piece.empty() && piece.front() == '/') {
        return TagKind::end;
    }
    const auto space = piece.find(' ');
    const auto lastClose = piece.rfind('>');
    // A tag that is never closed runs to the end of its piece.
    const std::size_t tagEnd = lastClose == std::string_view::npos ? piece.size() : lastClose;
    // Self-closing when "/" stands right before the tag's end: a "/" inside an attribute value
    // (a URL, say) must not decide it.
    const bool selfClosing = tagEnd > 0 && piece[tagEnd - 1] == '/';

    if (space != std::string_view::npos && space < tagEnd) {
        node.name = asText(piece.substr(0, space));
        node.attributeTotal = XmlDocument::parseAttributes(
            piece, static_cast<int>(space) + 2, static_cast<int>(tagEnd), node.attributes);
    } else {
        node.name = asText(piece.substr(0, selfClosing ? tagEnd - 1 : tagEnd));
    }
    if (lastClose != std::string_view::npos && lastClose + 1 < piece.size()) {
        node.text = asText(piece.substr(lastClose + 1));
    }
    return selfClosing ? TagKind::empty : TagKind::start;
}

} // namespace

bool XmlDocument::newDocument(std::string_view name) {
    clear();
    XmlNode root;
    root.number = 1;
    root.name = asText(name);
    nodes_.push_back(std::move(root));
    return true;
}

bool XmlDocument::loadBytes(std::string_view data) {
    clear();
    Bytes copy(data);
    prepare(copy);
    return parse(copy);
}

void XmlDocument::prepare(Bytes& data) {
    data = removeAll(removeAll(data, "\r\n"), "\t");
    const auto open = data.find("<?");
    if (open == Bytes::npos) {
        return;
    }
    const auto close = data.find("?>", open);
    if (close == Bytes::npos) {
        // An unterminated "<?" is no declaration; the input is left for the parser as it is.
        return;
    }
    const auto declarationEnd = close + 2;
    declaration_ = asText(std::string_view(data).substr(open, declarationEnd - open));
    const auto next = data.find('<', declarationEnd);
    // Nothing after the declaration that could be an element: nothing is left to parse.
    data.erase(0, next == Bytes::npos ? data.size() : next);
}

bool XmlDocument::parse(std::string_view data) {
    pieces_ = splitAtOpenings(data);
    nodes_.clear();

    std::vector<int> openAtDepth{0};
    int depth = 0;
    for (std::size_t i = 1; i < pieces_.size(); ++i) {
        XmlNode node;
        const TagKind kind = readPiece(pieces_[i], node);
        if (kind == TagKind::end) {
            if (--depth < 0) {
                // An end tag with nothing open: the input is not a document we can read.
                clear();
                return false;
            }
            continue;
        }
        const int parentDepth = depth;
        if (kind == TagKind::start) {
            ++depth;
        }
        const std::size_t nodeDepth = static_cast<std::size_t>(parentDepth) + 1;
        if (openAtDepth.size() <= nodeDepth) {
            openAtDepth.resize(nodeDepth + 1, 0);
        }
        node.number = static_cast<int>(nodes_.size()) + 1;
        node.parent = openAtDepth[static_cast<std::size_t>(parentDepth)];
        openAtDepth[nodeDepth] = node.number;
        if (node.parent != 0) {
            XmlNode& parent = nodes_[static_cast<std::size_t>(node.parent) - 1];
            parent.children.push_back(node.number);
            ++parent.childTotal;
        }
        nodes_.push_back(std::move(node));
    }
    return !nodes_.empty();
}

int XmlDocument::parseAttributes(std::string_view tag, int first, int last,
                                 std::vector<XmlAttribute>& attributes) {
    first = std::max(first, 1);
    last = std::min(last, static_cast<int>(tag.size()));
    if (first > last) {
        return 0;
    }
    const std::string_view range =
        tag.substr(static_cast<std::size_t>(first) - 1, static_cast<std::size_t>(last - first) + 1);
    int count = 0;
    std::size_t at = 0;
    while (at < range.size()) {
        const auto equals = range.find("=\"", at);
        if (equals == std::string_view::npos) {
            break;
        }
        const auto valueStart = equals + 2;
        const auto closingQuote = range.find('"', valueStart);
        if (closingQuote == std::string_view::npos) {
            break;
        }
        attributes.push_back({asText(range.substr(at, equals - at)),
                              asText(range.substr(valueStart, closingQuote - valueStart))});
        ++count;
        at = closingQuote + 2; // one separator after each value
    }
    return count;
}

int XmlDocument::collectChildren(const std::vector<XmlNode>& nodes, int n, std::vector<int>& out) {
    out.clear();
    if (n < 1) {
        return 0;
    }
    // Nodes are in document order, so n's subtree follows n directly; deeper descendants have
    // parents above n, and the first node with a parent below n has left the subtree.
    for (std::size_t i = static_cast<std::size_t>(n); i < nodes.size(); ++i) {
        const int parent = nodes[i].parent;
        if (parent < n) {
            break;
        }
        if (parent == n) {
            out.push_back(static_cast<int>(i) + 1);
        }
    }
    return static_cast<int>(out.size());
}

void XmlDocument::clear() {
    nodes_.clear();
    declaration_.clear();
}

const XmlNode* XmlDocument::node(int n) const {
    if (n < 1 || n > nodeCount()) {
        return nullptr;
    }
    return &nodes_[static_cast<std::size_t>(n) - 1];
}

bool XmlDocument::nodeAt(int n, XmlNode& out) const {
    const XmlNode* found = node(n);
    if (found == nullptr) {
        return false;
    }
    out = *found;
    return true;
}

} // namespace pricewren
