/*
 * Turns the element tree back into XML text and can write that text to a file. toText chooses a
 * declaration and then has writeNode walk from node 1 depth-first with its own stack. Each element
 * is opened when it is reached, closed after its last child and indented by its depth. The helpers
 * in the anonymous namespace append indents, opening tags with their attributes, and closing tags
 * to one growing string. saveFile builds the whole text first and only then opens the file.
 */
#include "support/xml/xml_document.h"

#include <fstream>

namespace pricewren {

namespace {

// These are used when the caller gives no newline or indent. The line after the declaration still
// ends in "\r\n" whatever newline is chosen.
constexpr std::string_view kDefaultNewline = "\r\n";
constexpr std::string_view kDefaultIndent = "\t";
// Texts are UTF-8 throughout the program, so that is what an undeclared document is labelled.
constexpr std::string_view kDefaultEncoding = "UTF-8";

std::string declarationFor(std::string_view encoding) {
    return concatTexts({"<?xml version=\"1.0\" encoding=\"", encoding, "\" standalone=\"yes\"?>"});
}

// An empty indent writes nothing at any depth. Otherwise level copies are written, so level 2 with
// a tab gives two tabs.
void writeIndent(std::string& sink, std::string_view indent, int level) {
    if (indent.empty()) {
        return;
    }
    for (int i = 0; i < level; ++i) {
        sink.append(indent);
    }
}

// Each attribute follows the name as name="value", with the value as stored. The tag is left
// unfinished so the caller can end it with "/>" or ">".
void writeOpening(std::string& sink, const XmlNode& node) {
    sink.push_back('<');
    sink.append(node.name);
    for (const XmlAttribute& attribute : node.attributes) {
        sink.append(" ").append(attribute.name).append("=\"").append(attribute.value).append("\"");
    }
}

void writeClosing(std::string& sink, const XmlNode& node) {
    sink.append("</").append(node.name).append(">");
}

} // namespace

// level is shared with the caller and is back at its starting value on return, because each push
// raises it and each pop lowers it. A node that nodeAt cannot give writes nothing.
void XmlDocument::writeNode(int n, std::string& sink, std::string_view newline,
                            std::string_view indent, int& level) const {
    XmlNode first;
    if (!nodeAt(n, first)) {
        return;
    }
    // Depth-first with an explicit stack: a document nested many thousands deep must not run
    // out of call stack. Each frame is a node whose opening is written and the index of the
    // next child to write.
    struct Frame {
        XmlNode node;
        std::size_t nextChild;
    };
    std::vector<Frame> stack;
    // An element with neither text nor children becomes "<name/>", and one with only text is
    // written whole as "<name>text</name>"; both return false. An element with children is left
    // open with a newline after ">", goes on the stack and returns true. With the defaults, a
    // holding one empty b gives "<a>\r\n\t<b/>\r\n</a>".
    auto open = [&](XmlNode&& current) {
        writeIndent(sink, indent, level);
        writeOpening(sink, current);
        if (current.text.empty() && current.children.empty()) {
            sink.append("/>");
            return false;
        }
        sink.push_back('>');
        if (current.children.empty()) {
            sink.append(current.text);
            writeClosing(sink, current);
            return false;
        }
        ++level;
        sink.append(newline);
        stack.push_back({std::move(current), 0});
        return true;
    };
    // A root without children is written whole here, the loop never runs, and no newline follows
    // it.
    open(std::move(first));
    while (!stack.empty()) {
        // top refers into stack and is not used after open, since open may push and reallocate the
        // vector.
        Frame& top = stack.back();
        if (top.nextChild < top.node.children.size()) {
            XmlNode child;
            nodeAt(top.node.children[top.nextChild++], child);
            if (!open(std::move(child))) {
                sink.append(newline);
            }
            continue;
        }
        // The node is moved out before pop_back destroys the frame that top refers to.
        const XmlNode done = std::move(top.node);
        stack.pop_back();
        --level;
        writeIndent(sink, indent, level);
        writeClosing(sink, done);
        if (!stack.empty()) {
            sink.append(newline); // after a child, as every child is followed by a newline
        }
    }
}

std::string XmlDocument::toText(std::optional<std::string_view> encoding,
                                std::optional<std::string_view> newline,
                                std::optional<std::string_view> indent) const {
    // An empty document gives an empty text, with no declaration.
    if (nodes_.empty()) {
        return {};
    }
    std::string text;
    // An explicit encoding wins, then the declaration kept in declaration_, then UTF-8.
    if (encoding) {
        text = declarationFor(*encoding);
    } else if (!declaration_.empty()) {
        text = declaration_;
    } else {
        text = declarationFor(kDefaultEncoding);
    }
    text.append("\r\n");
    int level = 0;
    writeNode(1, text, newline.value_or(kDefaultNewline), indent.value_or(kDefaultIndent), level);
    return text;
}

bool XmlDocument::saveFile(const std::string& fileName, std::optional<std::string_view> encoding,
                           std::optional<std::string_view> newline,
                           std::optional<std::string_view> indent) const {
    // This is checked before the file is opened, so an empty document leaves an existing file
    // untruncated.
    if (nodes_.empty()) {
        return false;
    }
    const std::string text = toText(encoding, newline, indent);
    // Binary mode keeps "\r\n" exactly as written on every platform.
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    if (!out) {
        return false;
    }
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    // The stream state after close turns a failed write or close into false.
    return static_cast<bool>(out);
}

} // namespace pricewren
