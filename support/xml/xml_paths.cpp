#include "support/core/numbers.h"
#include "support/xml/xml_document.h"
#include "support/xml/xml_text.h"

namespace pricewren {

using xml_detail::untilNul;

int XmlDocument::resolvePath(std::string_view path) const {
    path = untilNul(path);
    if (path.empty()) {
        return 0;
    }
    // A trailing "/" adds no component; an empty one between two "/" does.
    if (path.back() == '/') {
        path.remove_suffix(1);
    }
    int at = 0;
    for (;;) {
        const auto slash = path.find('/');
        at = step(at, path.substr(0, slash));
        if (at < 1 || slash == std::string_view::npos) {
            return at;
        }
        path.remove_prefix(slash + 1);
    }
}

int XmlDocument::step(int from, std::string_view component) const {
    component = untilNul(component);
    if (from == 0) {
        if (nodes_.empty()) {
            return xmlNoRoot;
        }
        if (component == "@1" || component == "#1" || component == nodes_.front().name) {
            return 1;
        }
        return xmlNoRoot;
    }
    const XmlNode* current = node(from);
    if (current == nullptr) {
        return xmlNoRoot;
    }
    if (current->childTotal == 0) {
        return xmlNoChildren;
    }
    if (!component.empty() && component.front() == '@') {
        const int k = leadingInteger(component.substr(1));
        if (k <= 0) {
            return xmlPositionTooLow;
        }
        if (k > current->childTotal) {
            return xmlPositionTooHigh;
        }
        return current->children[static_cast<std::size_t>(k) - 1];
    }
    if (!component.empty() && component.front() == '#') {
        const XmlNode* candidate = node(leadingInteger(component.substr(1)));
        return candidate != nullptr && candidate->parent == from ? candidate->number : xmlNotAChild;
    }
    for (const int child : current->children) {
        if (nodes_[static_cast<std::size_t>(child) - 1].name == component) {
            return child;
        }
    }
    return xmlNoSuchName;
}

bool XmlDocument::rootName(std::string& name) const {
    if (nodes_.empty()) {
        return false;
    }
    name = nodes_.front().name;
    return true;
}

bool XmlDocument::childCountAt(std::string_view path, int& count) const {
    const XmlNode* found = node(resolvePath(path));
    if (found == nullptr) {
        return false;
    }
    count = found->childTotal;
    return true;
}

bool XmlDocument::childNamesAt(std::string_view path, std::vector<std::string>& names) const {
    const XmlNode* found = node(resolvePath(path));
    if (found == nullptr) {
        return false;
    }
    for (const int child : found->children) {
        names.push_back(nodes_[static_cast<std::size_t>(child) - 1].name);
    }
    return true;
}

bool XmlDocument::textAt(std::string_view path, std::string& text) const {
    const XmlNode* found = node(resolvePath(path));
    if (found == nullptr) {
        return false;
    }
    text = found->text;
    return true;
}

bool XmlDocument::attributeNamesAt(std::string_view path, std::vector<std::string>& names) const {
    const XmlNode* found = node(resolvePath(path));
    if (found == nullptr) {
        return false;
    }
    for (const XmlAttribute& attribute : found->attributes) {
        names.push_back(attribute.name);
    }
    return true;
}

bool XmlDocument::attributeAt(std::string_view path, std::string_view which,
                              std::string& value) const {
    const XmlNode* found = node(resolvePath(path));
    if (found == nullptr) {
        return false;
    }
    which = untilNul(which);
    if (!which.empty() && which.front() == '@') {
        const int k = leadingInteger(which.substr(1));
        if (k < 1 || k > static_cast<int>(found->attributes.size())) {
            return false;
        }
        value = found->attributes[static_cast<std::size_t>(k) - 1].value;
        return true;
    }
    for (const XmlAttribute& attribute : found->attributes) {
        if (attribute.name == which) {
            value = attribute.value;
            return true;
        }
    }
    return false;
}

bool XmlDocument::attributeCountAt(std::string_view path, int& count) const {
    const XmlNode* found = node(resolvePath(path));
    if (found == nullptr) {
        return false;
    }
    count = found->attributeTotal;
    return true;
}

int XmlDocument::attributeCountOf(std::string_view path, bool* found) const {
    const XmlNode* at = node(resolvePath(path));
    if (found != nullptr) {
        *found = at != nullptr;
    }
    return at != nullptr ? at->attributeTotal : 0;
}

bool XmlDocument::nameAt(std::string_view path, std::string& name) const {
    const XmlNode* found = node(resolvePath(path));
    if (found == nullptr) {
        return false;
    }
    name = found->name;
    return true;
}

} // namespace pricewren
