#include "support/xml/xml_document.h"

#include "support/core/texts.h"
#include "support/xml/xml_text.h"

#include <algorithm>

namespace pricewren {

using xml_detail::asText;

namespace {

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

bool closesItself(std::string_view inside) {
    return !inside.empty() && inside.back() == '/';
}

// Where the name of a tag's inside ends: at the first XML white space, or the inside's size.
std::size_t nameEndOf(std::string_view inside) {
    std::size_t nameEnd = 0;
    while (nameEnd < inside.size() && !isXmlSpace(inside[nameEnd])) {
        ++nameEnd;
    }
    return nameEnd;
}

// Removes every occurrence of `what` from the text in place.
void removeInPlace(std::string& text, std::string_view what) {
    std::size_t to = 0;
    for (std::size_t from = 0; from < text.size();) {
        if (text.compare(from, what.size(), what) == 0) {
            from += what.size();
        } else {
            text[to++] = text[from++];
        }
    }
    text.resize(to);
}

constexpr std::uint32_t ownRoot = UINT32_MAX; // the root made by newDocument: no tag in the text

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
    rootName_ = asText(name);
    nodes_.push_back({ownRoot, 0, 0, 0});
    return true;
}

bool XmlDocument::loadBytes(std::string_view data) {
    return loadOwnedBytes(std::string(data));
}

bool XmlDocument::loadOwnedBytes(std::string&& data) {
    clear();
    prepare(data);
    text_ = std::move(data);
    return parseOwnText();
}

void XmlDocument::prepare(Bytes& data) {
    removeInPlace(data, "\r\n");
    removeInPlace(data, "\t");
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
    std::string copy(data);
    text_ = std::move(copy);
    return parseOwnText();
}

bool XmlDocument::parseOwnText() {
    nodes_.clear();
    rootName_.clear();
    const std::string_view data = text_;
    if (data.size() >= ownRoot) {
        return false; // offsets are kept in 32 bits
    }
    // One record per element and none for end tags: count the tags that may open one, so that
    // the records take their room once instead of growing by doubling.
    std::size_t opening = 0;
    for (std::size_t i = data.find('<'); i != std::string_view::npos && i + 1 < data.size();
         i = data.find('<', i + 1)) {
        const char c = data[i + 1];
        opening += c != '/' && c != '!' && c != '?' ? 1 : 0;
    }
    nodes_.reserve(opening);

    // For each depth, the element most recently opened there (0: none).
    std::vector<int> openAtDepth{0};
    int depth = 0;
    std::size_t at = data.find('<');
    while (at != std::string_view::npos && at < data.size()) {
        std::size_t next = std::string_view::npos;
        if (startsWith(data.substr(at), "<![CDATA[")) {
            const auto close = data.find("]]>", at + 9);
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
                if (--depth < 0) {
                    // An end tag with nothing open: the input is not a document we can read.
                    clear();
                    return false;
                }
            } else {
                const int parentDepth = depth;
                if (!closesItself(inside)) {
                    ++depth;
                }
                const std::size_t nodeDepth = static_cast<std::size_t>(parentDepth) + 1;
                if (openAtDepth.size() <= nodeDepth) {
                    openAtDepth.resize(nodeDepth + 1, 0);
                }
                Element e;
                e.open = static_cast<std::uint32_t>(at);
                e.parent = openAtDepth[static_cast<std::size_t>(parentDepth)];
                const int number = static_cast<int>(nodes_.size()) + 1;
                if (e.parent != 0) {
                    // The element last opened at this depth is the parent's last child when it
                    // has that parent; otherwise this is the parent's first.
                    const int previous = openAtDepth[nodeDepth];
                    if (previous != 0 &&
                        nodes_[static_cast<std::size_t>(previous) - 1].parent == e.parent) {
                        nodes_[static_cast<std::size_t>(previous) - 1].nextSibling = number;
                    } else {
                        nodes_[static_cast<std::size_t>(e.parent) - 1].firstChild = number;
                    }
                }
                openAtDepth[nodeDepth] = number;
                nodes_.push_back(e);
            }
        }
        if (next >= data.size()) {
            break;
        }
        at = data.find('<', next);
    }
    return !nodes_.empty();
}

std::vector<std::string_view> XmlDocument::pieces() const {
    // Split at every "<"; an empty piece after a final "<" is not kept.
    std::vector<std::string_view> out;
    const std::string_view data = text_;
    std::size_t from = 0;
    for (;;) {
        const auto at = data.find('<', from);
        out.push_back(data.substr(from, at == std::string_view::npos ? at : at - from));
        if (at == std::string_view::npos) {
            break;
        }
        from = at + 1;
        if (from == data.size()) {
            break;
        }
    }
    return out;
}

const XmlDocument::Element* XmlDocument::element(int n) const {
    if (n < 1 || n > nodeCount()) {
        return nullptr;
    }
    return &nodes_[static_cast<std::size_t>(n) - 1];
}

std::string_view XmlDocument::insideOf(const Element& e) const {
    if (e.open == ownRoot) {
        return {};
    }
    bool closed = false;
    const std::size_t end = tagEnd(text_, e.open, closed);
    return std::string_view(text_).substr(e.open + 1, end - e.open - 1);
}

std::string_view XmlDocument::nameOf(int n) const {
    const Element* e = element(n);
    if (e == nullptr) {
        return {};
    }
    if (e->open == ownRoot) {
        return rootName_;
    }
    const std::string_view inside = insideOf(*e);
    const std::size_t nameEnd = nameEndOf(inside);
    if (nameEnd < inside.size()) {
        return xml_detail::untilNul(inside.substr(0, nameEnd));
    }
    return xml_detail::untilNul(
        inside.substr(0, closesItself(inside) ? inside.size() - 1 : inside.size()));
}

std::vector<XmlAttribute> XmlDocument::attributesOf(int n) const {
    std::vector<XmlAttribute> attributes;
    const Element* e = element(n);
    if (e == nullptr) {
        return attributes;
    }
    const std::string_view inside = insideOf(*e);
    const std::size_t nameEnd = nameEndOf(inside);
    if (nameEnd < inside.size()) {
        parseAttributes(inside, static_cast<int>(nameEnd) + 2, static_cast<int>(inside.size()),
                        attributes);
    }
    return attributes;
}

std::string XmlDocument::textOf(int n) const {
    std::string text;
    const Element* e = element(n);
    if (e == nullptr || e->open == ownRoot) {
        return text;
    }
    // The character data after the start tag up to the next element tag, start or end;
    // comments and processing instructions in between are skipped and CDATA sections are text.
    // A text ends at its first NUL byte, even when more character data follows.
    const std::string_view data = text_;
    bool closed = false;
    const std::size_t end = tagEnd(data, e->open, closed);
    std::size_t at = closed ? end + 1 : end;
    bool ended = false;
    auto append = [&](std::string_view bytes) {
        if (ended || bytes.empty()) {
            return;
        }
        const std::string_view kept = xml_detail::untilNul(bytes);
        text += kept;
        ended = kept.size() < bytes.size();
    };
    while (at < data.size()) {
        const auto open = data.find('<', at);
        append(data.substr(at, (open == std::string_view::npos ? data.size() : open) - at));
        if (open == std::string_view::npos) {
            break;
        }
        if (startsWith(data.substr(open), "<![CDATA[")) {
            const auto close = data.find("]]>", open + 9);
            const auto contentEnd = close == std::string_view::npos ? data.size() : close;
            append(data.substr(open + 9, contentEnd - (open + 9)));
            at = close == std::string_view::npos ? data.size() : close + 3;
        } else if (const auto skipped = skipNonElement(data, open);
                   skipped != std::string_view::npos) {
            at = skipped;
        } else {
            break;
        }
    }
    return text;
}

int XmlDocument::childTotalOf(int n) const {
    const Element* e = element(n);
    int count = 0;
    for (int child = e != nullptr ? e->firstChild : 0; child != 0;
         child = nodes_[static_cast<std::size_t>(child) - 1].nextSibling) {
        ++count;
    }
    return count;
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
    rootName_.clear();
}

bool XmlDocument::nodeAt(int n, XmlNode& out) const {
    const Element* e = element(n);
    if (e == nullptr) {
        return false;
    }
    XmlNode node;
    node.number = n;
    node.name = std::string(nameOf(n));
    node.text = textOf(n);
    node.attributes = attributesOf(n);
    node.attributeTotal = static_cast<int>(node.attributes.size());
    node.parent = e->parent;
    for (int child = e->firstChild; child != 0;
         child = nodes_[static_cast<std::size_t>(child) - 1].nextSibling) {
        node.children.push_back(child);
    }
    node.childTotal = static_cast<int>(node.children.size());
    out = std::move(node);
    return true;
}

bool XmlDocument::nodeNameIs(int n, std::string_view name) const {
    return element(n) != nullptr && nameOf(n) == name;
}

bool XmlDocument::nodeAttribute(int n, std::string_view name, std::string& value) const {
    for (XmlAttribute& attribute : attributesOf(n)) {
        if (attribute.name == name) {
            value = std::move(attribute.value);
            return true;
        }
    }
    return false;
}

} // namespace pricewren
