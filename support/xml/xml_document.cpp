#include "support/xml/xml_document.h"

#include "support/core/texts.h"
#include "support/xml/xml_text.h"

#include <algorithm>

namespace pricewren {

using xml_detail::asText;

namespace {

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

bool isXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The end of the tag that starts at `open` (a "<"): the first ">" outside double quotes. A tag
// that never closes ends before the next "<" outside quotes, or at the end of the data; then
// the returned position is that "<" (or the size) and `closed` is false.
std::size_t tagEnd(std::string_view data, std::size_t open, bool& closed) {
    bool quoted = false;
    for (std::size_t i = open + 1; i < data.size(); ++i) {
        const char c = data[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == '>') {
            closed = true;
            return i;
        } else if (!quoted && c == '<') {
            break;
        }
    }
    closed = false;
    const auto next = data.find('<', open + 1);
    return next == std::string_view::npos ? data.size() : next;
}

// Reads the inside of a start tag (between "<" and ">") into `node`; true when it closes itself.
bool readStartTag(std::string_view inside, XmlNode& node) {
    const bool selfClosing = !inside.empty() && inside.back() == '/';
    std::size_t nameEnd = 0;
    while (nameEnd < inside.size() && !isXmlSpace(inside[nameEnd])) {
        ++nameEnd;
    }
    if (nameEnd < inside.size()) {
        node.name = asText(inside.substr(0, nameEnd));
        node.attributeTotal =
            XmlDocument::parseAttributes(inside, static_cast<int>(nameEnd) + 2,
                                         static_cast<int>(inside.size()), node.attributes);
    } else {
        node.name = asText(inside.substr(0, selfClosing ? inside.size() - 1 : inside.size()));
    }
    return selfClosing;
}

// Where a markup construct that makes no node ends (just past it), for a "<" at `open` that
// starts a comment, a processing instruction or a declaration such as DOCTYPE; npos when the
// construct is none of these.
std::size_t skipNonElement(std::string_view data, std::size_t open) {
    const std::string_view rest = data.substr(open);
    auto pastOr = [&](std::string_view terminator, std::size_t from) {
        const auto at = data.find(terminator, from);
        return at == std::string_view::npos ? data.size() : at + terminator.size();
    };
    if (startsWith(rest, "<!--")) {
        return pastOr("-->", open + 4);
    }
    if (startsWith(rest, "<?")) {
        return pastOr("?>", open + 2);
    }
    if (startsWith(rest, "<!") && !startsWith(rest, "<![CDATA[")) {
        // A DOCTYPE may hold an internal subset in brackets, with ">" inside it.
        int brackets = 0;
        for (std::size_t i = open + 2; i < data.size(); ++i) {
            if (data[i] == '[') {
                ++brackets;
            } else if (data[i] == ']') {
                brackets = std::max(brackets - 1, 0);
            } else if (data[i] == '>' && brackets == 0) {
                return i + 1;
            }
        }
        return data.size();
    }
    return std::string_view::npos;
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
    // The node whose text is being read: the one made by the last start or empty tag, until the
    // next element tag. Comments and processing instructions in between are skipped; CDATA
    // sections are text.
    // A text ends at its first NUL byte, even when more character data follows.
    std::size_t textOwner = 0; // node number, 0: none
    bool textEnded = false;
    auto appendText = [&](std::string_view bytes) {
        if (textOwner == 0 || textEnded || bytes.empty()) {
            return;
        }
        const std::string_view kept = xml_detail::untilNul(bytes);
        nodes_[textOwner - 1].text += kept;
        textEnded = kept.size() < bytes.size();
    };

    std::size_t at = data.find('<');
    while (at != std::string_view::npos && at < data.size()) {
        std::size_t next = std::string_view::npos;
        if (startsWith(data.substr(at), "<![CDATA[")) {
            const auto close = data.find("]]>", at + 9);
            const auto contentEnd = close == std::string_view::npos ? data.size() : close;
            appendText(data.substr(at + 9, contentEnd - (at + 9)));
            next = close == std::string_view::npos ? data.size() : close + 3;
        } else if (const auto skipped = skipNonElement(data, at);
                   skipped != std::string_view::npos) {
            next = skipped;
        } else {
            bool closed = false;
            const std::size_t end = tagEnd(data, at, closed);
            const std::string_view inside = data.substr(at + 1, end - at - 1);
            next = closed ? end + 1 : end;
            if (!inside.empty() && inside.front() == '/') {
                textOwner = 0;
                if (--depth < 0) {
                    // An end tag with nothing open: the input is not a document we can read.
                    clear();
                    return false;
                }
            } else {
                XmlNode node;
                const bool empty = readStartTag(inside, node);
                const int parentDepth = depth;
                if (!empty) {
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
                textOwner = nodes_.size();
                textEnded = false;
            }
        }
        if (next >= data.size()) {
            break;
        }
        // Character data up to the next "<" belongs to the current text owner.
        const auto open = data.find('<', next);
        appendText(data.substr(next, (open == std::string_view::npos ? data.size() : open) - next));
        at = open;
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

bool XmlDocument::nodeNameIs(int n, std::string_view name) const {
    const XmlNode* found = node(n);
    return found != nullptr && found->name == name;
}

bool XmlDocument::nodeAttribute(int n, std::string_view name, std::string& value) const {
    const XmlNode* found = node(n);
    if (found == nullptr) {
        return false;
    }
    for (const XmlAttribute& attribute : found->attributes) {
        if (attribute.name == name) {
            value = attribute.value;
            return true;
        }
    }
    return false;
}

} // namespace pricewren
