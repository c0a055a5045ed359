/*
 * Checks what XmlDocument writes back out: the declaration line, line breaks and indentation,
 * single subtrees, a fresh one-element document, very deep nesting and saving to a file. Each test
 * loads a small text with loadBytes first. By default each element starts a new line after "\r\n"
 * and is indented by one tab per level. The declaration line is always followed by "\r\n",
 * whatever newline is chosen. Nodes are numbered from 1 in document order, so the root is node 1.
 */
#include "support/xml/xml_document.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace pricewren {
namespace {

TEST(XmlWriterTest, WritesIndentedTextWithTheDeclarationRead) {
    XmlDocument doc;
    ASSERT_TRUE(doc.loadBytes("<?xml version=\"1.0\"?><a><b>1</b><e><f/></e><c x=\"5\" "
                              "y=\"6\"/></a>"));
    EXPECT_EQ(doc.toText(), "<?xml version=\"1.0\"?>\r\n"
                            "<a>\r\n"
                            "\t<b>1</b>\r\n"
                            "\t<e>\r\n"
                            "\t\t<f/>\r\n"
                            "\t</e>\r\n"
                            "\t<c x=\"5\" y=\"6\"/>\r\n"
                            "</a>");
}

// A given encoding replaces the read declaration with a version 1.0, standalone one. Without one,
// the read declaration is copied as it is, and with neither the UTF-8 default is written.
TEST(XmlWriterTest, DeclarationLineChoices) {
    struct Case {
        const char* name;
        const char* input;
        std::optional<std::string_view> encoding;
        const char* firstLine;
    };
    const Case cases[] = {
        {"an encoding given wins", "<?xml version=\"1.1\"?><r/>", "utf-16",
         "<?xml version=\"1.0\" encoding=\"utf-16\" standalone=\"yes\"?>"},
        {"the declaration read", "<?xml version=\"1.1\"?><r/>", std::nullopt,
         "<?xml version=\"1.1\"?>"},
        {"none read, none given", "<r/>", std::nullopt,
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XmlDocument doc;
        ASSERT_TRUE(doc.loadBytes(c.input));
        EXPECT_EQ(doc.toText(c.encoding), std::string(c.firstLine) + "\r\n<r/>");
    }
}

// The declaration still ends in "\r\n" here; only the breaks between elements use the chosen "\n",
// and each level indents by two spaces.
TEST(XmlWriterTest, NewlineAndIndentCanBeChosen) {
    XmlDocument doc;
    ASSERT_TRUE(doc.loadBytes("<a t=\"1\">lost<b>x</b></a>"));
    // The text of an element with children is not written.
    EXPECT_EQ(doc.toText("e", "\n", "  "),
              "<?xml version=\"1.0\" encoding=\"e\" standalone=\"yes\"?>\r\n"
              "<a t=\"1\">\n  <b>x</b>\n</a>");
}

TEST(XmlWriterTest, WriteNodeWritesASubtreeAndRestoresTheLevel) {
    XmlDocument doc;
    ASSERT_TRUE(doc.loadBytes("<a><b><c>1</c></b></a>"));
    std::string sink = "head:";
    int level = 2;
    // Node 2 is b, so the subtree starts at level 2 with two "-" and its child c gets three. Text
    // goes into sink after "head:", with no newline after the closing tag.
    doc.writeNode(2, sink, "|", "-", level);
    EXPECT_EQ(sink, "head:--<b>|---<c>1</c>|--</b>");
    EXPECT_EQ(level, 2);
    // Node 9 does not exist, so nothing is appended.
    doc.writeNode(9, sink, "|", "-", level);
    EXPECT_EQ(sink, "head:--<b>|---<c>1</c>|--</b>");
}

TEST(XmlWriterTest, NewDocumentIsALoneRoot) {
    XmlDocument doc;
    ASSERT_TRUE(doc.loadBytes("<?xml version=\"1.0\"?><x><y/></x>"));
    // newDocument drops every loaded node and the declaration read, leaving only the new root as
    // node 1.
    EXPECT_TRUE(doc.newDocument("root"));
    EXPECT_EQ(doc.nodeCount(), 1);
    EXPECT_EQ(doc.declaration(), "");
    EXPECT_EQ(doc.resolvePath("root"), 1);
    EXPECT_EQ(doc.toText(std::nullopt, "\n", ""),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<root/>");
}

// The 50000 tags are never closed, and the leaf text lands on the innermost one, so there is one
// node per tag. The text written with no newline or indent must load back into the same chain.
TEST(XmlWriterTest, DeepNestingIsWrittenAndReadBack) {
    constexpr int kDepth = 50000;
    std::string input;
    for (int i = 0; i < kDepth; ++i) {
        input += "<n>";
    }
    input += "leaf";
    XmlDocument doc;
    ASSERT_TRUE(doc.loadBytes(input));
    ASSERT_EQ(doc.nodeCount(), kDepth);
    const std::string text = doc.toText(std::nullopt, "", "");
    XmlDocument again;
    ASSERT_TRUE(again.loadBytes(text));
    EXPECT_EQ(again.nodeCount(), kDepth);
    XmlNode last;
    // The innermost element is the last node, numbered kDepth, and its parent is the one just
    // before it.
    ASSERT_TRUE(again.nodeAt(kDepth, last));
    EXPECT_EQ(last.text, "leaf");
    EXPECT_EQ(last.parent, kDepth - 1);
}

TEST(XmlWriterTest, SaveFileWritesWhatToTextGives) {
    const auto path =
        (std::filesystem::temp_directory_path() / "pricewren_xml_writer_test.xml").string();
    XmlDocument empty;
    // A document with nothing loaded is not saved.
    EXPECT_FALSE(empty.saveFile(path));

    XmlDocument doc;
    ASSERT_TRUE(doc.loadBytes("<a><b>1</b></a>"));
    ASSERT_TRUE(doc.saveFile(path, "gbk"));
    std::ifstream in(path, std::ios::binary);
    std::stringstream written;
    written << in.rdbuf();
    EXPECT_EQ(written.str(), doc.toText("gbk"));
    std::filesystem::remove(path);

    // A folder that does not exist makes saveFile return false.
    EXPECT_FALSE(doc.saveFile("/nonexistent-folder/x.xml"));
}

} // namespace
} // namespace pricewren
