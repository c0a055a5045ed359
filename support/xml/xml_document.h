#pragma once
// XmlDocument: a small XML reader and writer. The input becomes a flat array of element nodes
// in document order, each knowing its parent and children; queries take slash-separated paths
// whose components are element names, "@n" (the n-th child, 1-based) or "#n" (node number n,
// when it is a child of the previous node).
//
// The reader is deliberately plain: elements, double-quoted attributes, the text right after a
// start tag and one XML declaration. Comments, DOCTYPE and processing instructions make no
// node; a CDATA section is text; entity references stay as written. A tag ends at its first ">"
// outside double quotes and a name at the first XML white space. End tags close by count, not
// by name. Every text that comes out of the input ends at its first NUL byte.
//
// Queries that do not find their node return false (or 0) and leave their out arguments
// exactly as they were.
//
// Memory: the document keeps one copy of its input and, per element, four numbers (where its
// tag starts, its parent, first child and next sibling); names, attributes and texts are read
// out of that copy when asked for. So a document holds a small multiple of its input whatever
// its shape, and nothing is made for end tags.

#include "support/core/texts.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pricewren {

struct XmlAttribute {
    std::string name;
    std::string value;
    bool operator==(const XmlAttribute&) const = default;
};

struct XmlNode {
    int number = 0; // the node's own node number (1-based)
    std::string name;
    std::string text; // bytes between the start tag and the next "<"
    std::vector<XmlAttribute> attributes;
    int parent = 0; // 0 at the top level
    std::vector<int> children;
    int attributeTotal = 0;
    int childTotal = 0;
};

// Why a path did not resolve, as resolvePath and step give it.
enum XmlStepFailure : int {
    xmlNoRoot = 0,          // first component is not the root
    xmlNoChildren = -1,     // the node has no children
    xmlPositionTooLow = -2, // "@k" with k <= 0
    xmlPositionTooHigh = -3,
    xmlNotAChild = -4, // "#k" that is not a child of the node
    xmlNoSuchName = -5,
};

class XmlDocument {
public:
    // Empties the document and makes a lone root element with that name. Always true.
    bool newDocument(std::string_view name);
    // Empties the document, then prepares and parses a copy of the data (the data itself, when
    // it is handed over).
    bool loadBytes(std::string_view data);
    bool loadOwnedBytes(std::string&& data);
    // Writes what toText gives into the file; false for an empty document or a failed write.
    bool saveFile(const std::string& fileName, std::optional<std::string_view> encoding = {},
                  std::optional<std::string_view> newline = {},
                  std::optional<std::string_view> indent = {}) const;

    // Drops every CR LF pair and every TAB; then takes the first "<?" ... "?>" as the
    // declaration and drops everything up to the next "<" after it.
    void prepare(Bytes& data);
    // Replaces the nodes by those read from the data; true when at least one node was made.
    // More end tags than start tags at any point is a failed parse that leaves no nodes, and so
    // is data of 4 GiB or more.
    bool parse(std::string_view data);
    // Reads name="value" pairs from the bytes first..last (1-based, inclusive) of the tag and
    // appends them; gives how many were appended.
    static int parseAttributes(std::string_view tag, int first, int last,
                               std::vector<XmlAttribute>& attributes);
    // Clears `out`, then gives the node numbers among entries n+1.. of `nodes` whose parent is
    // n, stopping at the first entry that lies outside n's subtree.
    static int collectChildren(const std::vector<XmlNode>& nodes, int n, std::vector<int>& out);
    // Drops every node and the declaration; the pieces of the last parse stay.
    void clear();

    // A node number >= 1, or 0 / an XmlStepFailure code when the path does not resolve.
    int resolvePath(std::string_view path) const;
    int step(int from, std::string_view component) const;

    bool rootName(std::string& name) const;
    bool childCountAt(std::string_view path, int& count) const;
    bool childNamesAt(std::string_view path, std::vector<std::string>& names) const; // appends
    bool textAt(std::string_view path, std::string& text) const;
    bool attributeNamesAt(std::string_view path, std::vector<std::string>& names) const;
    // `which` is an attribute name or "@k" (1-based position).
    bool attributeAt(std::string_view path, std::string_view which, std::string& value) const;
    bool attributeCountAt(std::string_view path, int& count) const;
    int attributeCountOf(std::string_view path, bool* found = nullptr) const;
    bool nameAt(std::string_view path, std::string& name) const;
    bool nodeAt(int n, XmlNode& node) const;
    // Node n's name is `name`; node n has that attribute (its value into `value`). Both false
    // for a node number outside the document; they copy nothing else of the node.
    bool nodeNameIs(int n, std::string_view name) const;
    bool nodeAttribute(int n, std::string_view name, std::string& value) const;
    int nodeCount() const { return static_cast<int>(nodes_.size()); }

    // The document as indented text: a declaration line, then the root and its subtree.
    // Newline defaults to CR LF and indent to one TAB. Empty for an empty document.
    std::string toText(std::optional<std::string_view> encoding = {},
                       std::optional<std::string_view> newline = {},
                       std::optional<std::string_view> indent = {}) const;
    // Appends node n and its subtree to `sink`, indented from `level`; `level` comes back as
    // it went in. Nothing for a node number outside the document.
    void writeNode(int n, std::string& sink, std::string_view newline, std::string_view indent,
                   int& level) const;

    const std::string& declaration() const { return declaration_; }
    // The input of the last parse split at every "<", as views into the document's copy of it.
    std::vector<std::string_view> pieces() const;

private:
    // One element: offsets into text_ and node numbers (0: none).
    struct Element {
        std::uint32_t open = 0; // where its tag's "<" stands in text_
        std::int32_t parent = 0;
        std::int32_t firstChild = 0;
        std::int32_t nextSibling = 0;
    };
    bool parseOwnText();
    const Element* element(int n) const;
    std::string_view insideOf(const Element& e) const; // between "<" and ">" (or the tag's end)
    std::string_view nameOf(int n) const;
    std::vector<XmlAttribute> attributesOf(int n) const;
    std::string textOf(int n) const;
    int childTotalOf(int n) const;

    std::vector<Element> nodes_;
    std::string declaration_;
    std::string text_;     // the input of the last parse
    std::string rootName_; // the root's name after newDocument (it has no tag in text_)
};

} // namespace pricewren
