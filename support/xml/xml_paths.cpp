/*
 * Walks slash-separated paths through the element tree of an XmlDocument and reads the name, text,
 * children or attributes of the element a path reaches. resolvePath splits the path and hands each
 * component to step, starting from 0, which stands above the root. A result below 1 stops the walk
 * and is passed back unchanged. A component is a child name, "@k" for the k-th child counted from
 * 1, or "#k" for node k when it is a child of the current element. The bool-returning readers
 * resolve first and return false without touching their output when no element is found.
 */
#include "support/core/numbers.h"
#include "support/xml/xml_document.h"
#include "support/xml/xml_text.h"

namespace pricewren {

using xml_detail::untilNul;

int XmlDocument::resolvePath(std::string_view path) const {
    // Bytes from the first NUL on are ignored, so "a\0b" resolves as "a". An empty path gives 0
    // without looking at the tree.
    path = untilNul(path);
    if (path.empty()) {
        return 0;
    }
    // A trailing "/" adds no component; an empty one between two "/" does.
    if (path.back() == '/') {
        // Only one "/" is dropped: "root//" becomes "root/", whose last component is empty and so
        // must match a child with an empty name.
        path.remove_suffix(1);
    }
    int at = 0;
    for (;;) {
        // With no "/" left, substr(0, npos) takes the whole rest as the last component, so
        // "root/items/@2" is stepped as "root", "items", "@2".
        const auto slash = path.find('/');
        at = step(at, path.substr(0, slash));
        // A result below 1 is one of step's refusals and ends the walk at once. Reaching the last
        // component returns its node.
        if (at < 1 || slash == std::string_view::npos) {
            return at;
        }
        path.remove_prefix(slash + 1);
    }
}

int XmlDocument::step(int from, std::string_view component) const {
    component = untilNul(component);
    // From 0 only the root, node 1, can be chosen, by "@1", "#1" or its own name. Any other text,
    // or an empty document, gives xmlNoRoot.
    if (from == 0) {
        if (nodes_.empty()) {
            return xmlNoRoot;
        }
        if (component == "@1" || component == "#1" || component == nameOf(1)) {
            return 1;
        }
        return xmlNoRoot;
    }
    const Element* current = element(from);
    if (current == nullptr) {
        return xmlNoRoot;
    }
    // A childless element refuses every component, "@k" and "#k" included, before the component is
    // parsed.
    if (current->firstChild == 0) {
        return xmlNoChildren;
    }
    // Node n is stored at nodes_[n - 1], and a nextSibling of 0 ends a sibling chain.
    const auto nextOf = [this](int n) {
        return nodes_[static_cast<std::size_t>(n) - 1].nextSibling;
    };
    if (!component.empty() && component.front() == '@') {
        // Positions count from 1. With three children, "@3" takes two sibling steps to the third
        // child, "@4" runs off the chain to 0 and gives xmlPositionTooHigh, and "@0" gives
        // xmlPositionTooLow.
        const int k = leadingInteger(component.substr(1));
        if (k <= 0) {
            return xmlPositionTooLow;
        }
        int child = current->firstChild;
        for (int i = 1; i < k && child != 0; ++i) {
            child = nextOf(child);
        }
        return child != 0 ? child : xmlPositionTooHigh;
    }
    if (!component.empty() && component.front() == '#') {
        // "#k" names a node by its number directly, without walking siblings. It is accepted only
        // when that node's parent is the current element.
        const int k = leadingInteger(component.substr(1));
        const Element* candidate = element(k);
        return candidate != nullptr && candidate->parent == from ? k : xmlNotAChild;
    }
    // Names are compared exactly and the first child with the name wins, so a later duplicate can
    // be reached only by "@k" or "#k".
    for (int child = current->firstChild; child != 0; child = nextOf(child)) {
        if (nameOf(child) == component) {
            return child;
        }
    }
    return xmlNoSuchName;
}

bool XmlDocument::rootName(std::string& name) const {
    if (nodes_.empty()) {
        return false;
    }
    // Node 1 is the root whenever the document has nodes.
    name = std::string(nameOf(1));
    return true;
}

bool XmlDocument::childCountAt(std::string_view path, int& count) const {
    const int n = resolvePath(path);
    if (element(n) == nullptr) {
        return false;
    }
    count = childTotalOf(n);
    return true;
}

bool XmlDocument::childNamesAt(std::string_view path, std::vector<std::string>& names) const {
    const Element* found = element(resolvePath(path));
    if (found == nullptr) {
        return false;
    }
    // names is appended to, not cleared, so a caller reusing one vector keeps its earlier entries.
    for (int child = found->firstChild; child != 0;
         child = nodes_[static_cast<std::size_t>(child) - 1].nextSibling) {
        names.emplace_back(nameOf(child));
    }
    return true;
}

bool XmlDocument::textAt(std::string_view path, std::string& text) const {
    const int n = resolvePath(path);
    if (element(n) == nullptr) {
        return false;
    }
    text = textOf(n);
    return true;
}

bool XmlDocument::attributeNamesAt(std::string_view path, std::vector<std::string>& names) const {
    const int n = resolvePath(path);
    if (element(n) == nullptr) {
        return false;
    }
    for (XmlAttribute& attribute : attributesOf(n)) {
        names.push_back(std::move(attribute.name));
    }
    return true;
}

bool XmlDocument::attributeAt(std::string_view path, std::string_view which,
                              std::string& value) const {
    const int n = resolvePath(path);
    if (element(n) == nullptr) {
        return false;
    }
    // The attributes are held in a local vector, so their values can be moved out of it.
    std::vector<XmlAttribute> attributes = attributesOf(n);
    which = untilNul(which);
    // A which starting with "@" is always read as a 1-based position, so "@2" is the second
    // attribute. Any other which is looked up by name, and the first match wins.
    if (!which.empty() && which.front() == '@') {
        const int k = leadingInteger(which.substr(1));
        if (k < 1 || k > static_cast<int>(attributes.size())) {
            return false;
        }
        value = std::move(attributes[static_cast<std::size_t>(k) - 1].value);
        return true;
    }
    for (XmlAttribute& attribute : attributes) {
        if (attribute.name == which) {
            value = std::move(attribute.value);
            return true;
        }
    }
    return false;
}

bool XmlDocument::attributeCountAt(std::string_view path, int& count) const {
    const int n = resolvePath(path);
    if (element(n) == nullptr) {
        return false;
    }
    count = static_cast<int>(attributesOf(n).size());
    return true;
}

// The result is 0 both for an element without attributes and for a path that finds nothing. found,
// when given, tells these two apart.
int XmlDocument::attributeCountOf(std::string_view path, bool* found) const {
    const int n = resolvePath(path);
    const bool at = element(n) != nullptr;
    if (found != nullptr) {
        *found = at;
    }
    return at ? static_cast<int>(attributesOf(n).size()) : 0;
}

bool XmlDocument::nameAt(std::string_view path, std::string& name) const {
    const int n = resolvePath(path);
    if (element(n) == nullptr) {
        return false;
    }
    name = std::string(nameOf(n));
    return true;
}

} // namespace pricewren
