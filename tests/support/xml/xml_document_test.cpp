/*
 * Loads small documents with XmlDocument and checks the numbered nodes it builds: node numbers run
 * from 1 in document order, a top-level element has parent 0, and each node keeps its name, its
 * text and its children's numbers. Paths are slash-separated components, each a name, "@n" for the
 * nth child or "#n" for a node number that must be a child; resolvePath gives a node number or one
 * of the xml failure codes. Other tests cover queries that leave their out arguments alone on
 * failure, layout variants, comments and CDATA, prepare, parseAttributes, collectChildren and
 * copies.
 */
#include "support/xml/xml_document.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pricewren {
namespace {

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
// The CR LF after the declaration must not turn into text; the four elements become nodes 1 to 4.
const std::string kSample = kDeclaration + "\r\n<a><b>1</b><b>2</b><c x=\"5\" y=\"6\"/></a>";

// EXPECT rather than ASSERT, so a failed load is reported and the caller still gets a document to
// check.
XmlDocument loaded(std::string_view bytes) {
    XmlDocument doc;
    EXPECT_TRUE(doc.loadBytes(bytes));
    return doc;
}

struct NodeShape {
    std::string name;
    std::string text;
    int parent;
    std::vector<int> children;
};

// Walks every node through nodeAt and checks on the way that each number equals its position and
// that the two totals match their vectors.
std::vector<NodeShape> shapeOf(const XmlDocument& doc) {
    std::vector<NodeShape> shape;
    for (int n = 1; n <= doc.nodeCount(); ++n) {
        XmlNode node;
        EXPECT_TRUE(doc.nodeAt(n, node));
        EXPECT_EQ(node.number, n);
        EXPECT_EQ(node.childTotal, static_cast<int>(node.children.size()));
        EXPECT_EQ(node.attributeTotal, static_cast<int>(node.attributes.size()));
        shape.push_back({node.name, node.text, node.parent, node.children});
    }
    return shape;
}

// ASSERT on the sizes ends the check before the loop could index past the shorter vector.
void expectSameShape(const std::vector<NodeShape>& got, const std::vector<NodeShape>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("node " + std::to_string(i + 1));
        EXPECT_EQ(got[i].name, want[i].name);
        EXPECT_EQ(got[i].text, want[i].text);
        EXPECT_EQ(got[i].parent, want[i].parent);
        EXPECT_EQ(got[i].children, want[i].children);
    }
}

// Node a is 1 with parent 0; the two b's and c are 2, 3 and 4, all children of 1.
const std::vector<NodeShape> kSampleShape = {
    {"a", "", 0, {2, 3, 4}}, {"b", "1", 1, {}}, {"b", "2", 1, {}}, {"c", "", 1, {}}};

TEST(XmlDocumentTest, SampleLoadsIntoFourNodes) {
    const XmlDocument doc = loaded(kSample);
    EXPECT_EQ(doc.nodeCount(), 4);
    // The declaration comes back without the CR LF that followed it.
    EXPECT_EQ(doc.declaration(), kDeclaration);
    expectSameShape(shapeOf(doc), kSampleShape);
    int count = -1;
    EXPECT_TRUE(doc.childCountAt("a", count));
    EXPECT_EQ(count, 3);
    std::string root;
    EXPECT_TRUE(doc.rootName(root));
    EXPECT_EQ(root, "a");
}

// Worked steps: "#1/@3" takes node 1, then its third child, node 4; "a/#1" fails because node 1 is
// a itself, not one of its children; "@2" fails with xmlNoRoot because there is one top-level
// element. Names are case-sensitive, "a/@2x" reads the number up to the x, "a/@x" gives the same
// code as "@0", and the huge number gives xmlPositionTooHigh. In "a/@4/b" the failure at "@4" ends
// the walk.
TEST(XmlDocumentTest, PathsResolveToNodesOrFailureCodes) {
    const XmlDocument doc = loaded(kSample);
    struct Case {
        const char* path;
        int node;
    };
    const Case cases[] = {
        {"a", 1},
        {"a/@2", 3},
        {"a/b", 2}, // the first b
        {"a/c", 4},
        {"a/#3", 3},
        {"@1", 1},
        {"#1", 1},
        {"@1/@1", 2},
        {"#1/@3", 4},
        {"a/", 1},    // a trailing "/" adds no component
        {"a/@ 2", 3}, // white space before the number is allowed
        {"a/@2x", 3},
        {"", xmlNoRoot},
        {"x/@1", xmlNoRoot},
        {"@2", xmlNoRoot},
        {"A", xmlNoRoot},
        {"/a", xmlNoRoot},
        {"a/b/x", xmlNoChildren},
        {"a/@0", xmlPositionTooLow},
        {"a/@-1", xmlPositionTooLow},
        {"a/@x", xmlPositionTooLow},
        {"a/@4", xmlPositionTooHigh},
        {"a/@99999999999", xmlPositionTooHigh},
        {"a/#1", xmlNotAChild},
        {"a/#0", xmlNotAChild},
        {"a/#5", xmlNotAChild},
        {"a/#-3", xmlNotAChild},
        {"a/B", xmlNoSuchName},
        {"a//b", xmlNoSuchName}, // the empty component between the slashes names nothing
        {"a/@4/b", xmlPositionTooHigh},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(doc.resolvePath(c.path), c.node);
    }
}

// Node a has only children and no text of its own, so its text is empty.
TEST(XmlDocumentTest, QueriesOnTheSample) {
    const XmlDocument doc = loaded(kSample);
    struct Case {
        const char* path;
        const char* text;
        const char* name;
    };
    const Case cases[] = {
        {"a", "", "a"},    {"a/@1", "1", "b"},  {"a/@2", "2", "b"},  {"a/b", "1", "b"},
        {"a/@3", "", "c"}, {"@1/@1", "1", "b"}, {"#1/#3", "2", "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string text = "unset";
        std::string name = "unset";
        EXPECT_TRUE(doc.textAt(c.path, text));
        EXPECT_TRUE(doc.nameAt(c.path, name));
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(name, c.name);
    }
    int count = -1;
    EXPECT_TRUE(doc.childCountAt("a/b", count));
    EXPECT_EQ(count, 0);
    std::vector<std::string> names{"kept"};
    // childNamesAt appends to the vector rather than replacing it, so "kept" stays first.
    EXPECT_TRUE(doc.childNamesAt("a", names));
    EXPECT_EQ(names, (std::vector<std::string>{"kept", "b", "b", "c"}));
}

// The second argument of attributeAt is either a name, which is case-sensitive, or "@n" counted
// from 1; "@0", "@3" and the empty name find nothing.
TEST(XmlDocumentTest, AttributesByNameAndPosition) {
    const XmlDocument doc = loaded(kSample);
    struct Case {
        const char* which;
        bool found;
        const char* value;
    };
    const Case cases[] = {{"y", true, "6"},  {"x", true, "5"},   {"@1", true, "5"},
                          {"@2", true, "6"}, {"@3", false, "-"}, {"@0", false, "-"},
                          {"z", false, "-"}, {"Y", false, "-"},  {"", false, "-"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.which);
        std::string value = "-";
        EXPECT_EQ(doc.attributeAt("a/c", c.which, value), c.found);
        EXPECT_EQ(value, c.value);
    }
    int count = -1;
    EXPECT_TRUE(doc.attributeCountAt("a/c", count));
    EXPECT_EQ(count, 2);
    bool found = false;
    // attributeCountOf returns the count directly and reports through the flag; for a missing node
    // it returns 0 and sets the flag false.
    EXPECT_EQ(doc.attributeCountOf("a/@3", &found), 2);
    EXPECT_TRUE(found);
    EXPECT_EQ(doc.attributeCountOf("a/@4", &found), 0);
    EXPECT_FALSE(found);
    std::vector<std::string> names;
    EXPECT_TRUE(doc.attributeNamesAt("a/c", names));
    EXPECT_EQ(names, (std::vector<std::string>{"x", "y"}));
}

// Each missing path is given to every query, and all must return false with their out arguments
// untouched.
TEST(XmlDocumentTest, NotFoundLeavesOutArgumentsAlone) {
    const XmlDocument doc = loaded(kSample);
    const char* const missing[] = {"x", "a/@4", "a/b/c", "a/#1", "a/zz", ""};
    for (const char* path : missing) {
        SCOPED_TRACE(path);
        std::string text = "keep", name = "keep", value = "keep";
        int children = 7, attributes = 7;
        std::vector<std::string> childNames{"keep"}, attributeNames{"keep"};
        EXPECT_FALSE(doc.textAt(path, text));
        EXPECT_FALSE(doc.nameAt(path, name));
        EXPECT_FALSE(doc.attributeAt(path, "x", value));
        EXPECT_FALSE(doc.childCountAt(path, children));
        EXPECT_FALSE(doc.attributeCountAt(path, attributes));
        EXPECT_FALSE(doc.childNamesAt(path, childNames));
        EXPECT_FALSE(doc.attributeNamesAt(path, attributeNames));
        EXPECT_EQ(text + name + value, "keepkeepkeep");
        EXPECT_EQ(children + attributes, 14);
        EXPECT_EQ(childNames, std::vector<std::string>{"keep"});
        EXPECT_EQ(attributeNames, std::vector<std::string>{"keep"});
    }
    XmlNode node;
    node.name = "keep";
    // The sample has four nodes, so 0 and 5 are the first numbers outside.
    EXPECT_FALSE(doc.nodeAt(0, node));
    EXPECT_FALSE(doc.nodeAt(5, node));
    EXPECT_EQ(node.name, "keep");

    // A document never loaded has no root, so the root name and "@1" both fail.
    XmlDocument empty;
    std::string root = "keep";
    EXPECT_FALSE(empty.rootName(root));
    EXPECT_EQ(root, "keep");
    EXPECT_EQ(empty.resolvePath("@1"), xmlNoRoot);
}

// Tabs and CR LF pairs vanish before parsing, so the first case gives the sample's shape. A lone
// LF stays: a keeps "\n  " from before its first child, and the LF after self-closing c becomes
// c's text. End tags close by count, so "</x>" closes b and "</y>" closes a.
TEST(XmlDocumentTest, LayoutVariantsLoadToTheSameNodes) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<NodeShape> shape;
    };
    const Case cases[] = {
        {"CR LF and tabs vanish",
         kDeclaration + "\r\n<a>\r\n\t<b>1</b>\r\n\t<b>2</b>\r\n\t<c x=\"5\" y=\"6\"/>\r\n</a>\r\n",
         kSampleShape},
        {"without a declaration", "<a><b>1</b><b>2</b><c x=\"5\" y=\"6\"/></a>", kSampleShape},
        {"lone LF stays in the text of a parent",
         "<a>\n  <b>1</b>\n  <b>2</b>\n  <c x=\"5\" y=\"6\"/>\n</a>\n",
         {{"a", "\n  ", 0, {2, 3, 4}}, {"b", "1", 1, {}}, {"b", "2", 1, {}}, {"c", "\n", 1, {}}}},
        {"entities are not decoded",
         "<a><b>Tom &amp; Jerry &#x4E2D;</b></a>",
         {{"a", "", 0, {2}}, {"b", "Tom &amp; Jerry &#x4E2D;", 1, {}}}},
        {"text after a child is not kept",
         "<a>head<b>1</b>tail</a>",
         {{"a", "head", 0, {2}}, {"b", "1", 1, {}}}},
        {"end tags close by count, not name",
         "<a><b>1</x><c/></y>",
         {{"a", "", 0, {2, 3}}, {"b", "1", 1, {}}, {"c", "", 1, {}}}},
        {"self-closing without attributes",
         "<a><br/><b /></a>",
         {{"a", "", 0, {2, 3}}, {"br", "", 1, {}}, {"b", "", 1, {}}}},
        {"a slash inside an attribute value does not close the tag",
         "<a><link href=\"http://h/p\"/><b>2</b></a>",
         {{"a", "", 0, {2, 3}}, {"link", "", 1, {}}, {"b", "2", 1, {}}}},
        {"a second top-level element has no parent",
         "<a><b/></a><z>9</z>",
         {{"a", "", 0, {2}}, {"b", "", 1, {}}, {"z", "9", 0, {}}}},
        {"an unclosed tag runs to the end of its piece",
         "<a><b x=\"1\"",
         {{"a", "", 0, {2}}, {"b", "", 1, {}}}},
        {"text ends at the first NUL", std::string("<a>x\0y</a>", 10), {{"a", "x", 0, {}}}},
        {"bytes before the first tag are ignored", "junk <a>1</a>", {{"a", "1", 0, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XmlDocument doc;
        EXPECT_TRUE(doc.loadBytes(c.bytes));
        expectSameShape(shapeOf(doc), c.shape);
    }
}

// Ordinary XML that a rating answer may carry: none of it may swallow the elements after it.
TEST(XmlDocumentTest, CommentsDoctypeInstructionsAndCdata) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<NodeShape> shape;
    };
    const Case cases[] = {
        {"a comment makes no node",
         "<a><!-- note <b>x</b> --><b>1</b></a>",
         {{"a", "", 0, {2}}, {"b", "1", 1, {}}}},
        {"a comment inside text is skipped", "<a>x<!-- c -->y</a>", {{"a", "xy", 0, {}}}},
        {"a DOCTYPE with an internal subset",
         "<!DOCTYPE a [<!ELEMENT a (b)>]><a><b>1</b></a>",
         {{"a", "", 0, {2}}, {"b", "1", 1, {}}}},
        {"a processing instruction after the declaration",
         "<?xml?><a><?style x>y?><b>2</b></a>",
         {{"a", "", 0, {2}}, {"b", "2", 1, {}}}},
        {"CDATA is text", "<a><![CDATA[1 < 2 & <b>]]></a>", {{"a", "1 < 2 & <b>", 0, {}}}},
        {"a > inside text", "<a>3 > 2<b>1</b></a>", {{"a", "3 > 2", 0, {2}}, {"b", "1", 1, {}}}},
        {"a > inside a quoted value",
         "<a x=\"p>q\"><b/></a>",
         {{"a", "", 0, {2}}, {"b", "", 1, {}}}},
        {"a name ends at a line break",
         "<a\n x=\"1\"><b>2</b></a>",
         {{"a", "", 0, {2}}, {"b", "2", 1, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XmlDocument doc;
        EXPECT_TRUE(doc.loadBytes(c.bytes));
        expectSameShape(shapeOf(doc), c.shape);
    }
    // loadBytes drops tabs before parsing; parse itself ends a name at one too.
    XmlDocument doc;
    // Calling parse directly skips the tab removal, so this checks that the name still ends at the
    // tab.
    ASSERT_TRUE(doc.parse("<a\tx=\"1\"><b>2</b></a>"));
    std::string root;
    ASSERT_TRUE(doc.rootName(root));
    EXPECT_EQ(root, "a");

    // The rating answer with a comment ahead of its results keeps its results.
    XmlDocument rating;
    // The comment sits between the declaration and the root, where it must not be taken for an
    // element.
    ASSERT_TRUE(rating.loadBytes("<?xml version=\"1.0\"?><!-- cached --><offerRatingResults>"
                                 "<offerRatingResult><offerId>O1</offerId></offerRatingResult>"
                                 "</offerRatingResults>"));
    int count = 0;
    EXPECT_TRUE(rating.childCountAt("offerRatingResults", count));
    EXPECT_EQ(count, 1);
}

// Each case starts from a loaded sample, so a failed load must also clear the nodes and the text
// output.
TEST(XmlDocumentTest, UnreadableInputLeavesTheDocumentEmpty) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"no tag at all", "plain text, no markup"},
        {"only a declaration", kDeclaration + "\r\n"},
        {"end tag first", "</a><a/>"},
        {"more end tags than start tags later", "<a><b></b></a></a><c/>"},
        {"a lone end tag", "</>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XmlDocument doc = loaded(kSample); // a full document is replaced, not kept
        EXPECT_FALSE(doc.loadBytes(c.bytes));
        EXPECT_EQ(doc.nodeCount(), 0);
        std::string text = "keep";
        EXPECT_FALSE(doc.textAt("a", text));
        EXPECT_EQ(text, "keep");
        EXPECT_EQ(doc.toText(), "");
    }
}

// prepare moves the declaration into declaration() and drops everything before it and up to the
// next tag. Tabs and CR LF pairs go, while a lone CR or LF stays: "<a>\r1\n2\t\r\n</a>" becomes
// "<a>\r1\n2</a>". In "<r><?p?>x<s/>" the "<r>" before the declaration goes along with the "x"
// after it. An unterminated declaration leaves the data as it was, and a NUL ends the declaration
// at "<?x".
TEST(XmlDocumentTest, PrepareTakesTheDeclarationOut) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
        std::string declaration;
    };
    const Case cases[] = {
        {"declaration and everything before the next tag go", "<?xml v?>\r\n  <a>\t1</a>",
         "<a>1</a>", "<?xml v?>"},
        {"bytes before the declaration go too", "<r><?p?>x<s/>", "<s/>", "<?p?>"},
        {"lone CR and LF stay", "<a>\r1\n2\t\r\n</a>", "<a>\r1\n2</a>", ""},
        {"an unterminated declaration is left alone", "<?xml <a>1</a>", "<?xml <a>1</a>", ""},
        {"nothing after the declaration", "<?xml?> tail", "", "<?xml?>"},
        {"the declaration ends at a NUL", std::string("<?x\0y?><a/>", 11), "<a/>", "<?x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XmlDocument doc;
        Bytes data = c.in;
        doc.prepare(data);
        EXPECT_EQ(data, c.out);
        EXPECT_EQ(doc.declaration(), c.declaration);
    }
}

// parseAttributes appends quoted name-value pairs and returns how many it appended. Only one
// separator is skipped between pairs, so a second space becomes part of the next name; unquoted or
// single-quoted values give nothing, an unclosed value is dropped, and an empty name is kept.
TEST(XmlDocumentTest, ParseAttributesReadsQuotedPairs) {
    struct Case {
        const char* tag;
        std::vector<XmlAttribute> attributes;
    };
    const Case cases[] = {
        {"x=\"5\" y=\"6\"", {{"x", "5"}, {"y", "6"}}},
        {"x=\"5\"  y=\"6\"", {{"x", "5"}, {" y", "6"}}}, // one separator is skipped, not two
        {"x=\"a b=c\"/", {{"x", "a b=c"}}},
        {"x=\"5\" y=\"open", {{"x", "5"}}},
        {"x=5 y='6'", {}},
        {"=\"v\"", {{"", "v"}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        // The old pair shows that parsing appends after what the vector holds.
        std::vector<XmlAttribute> got{{"old", "pair"}};
        const std::string_view tag = c.tag;
        // Start 1 begins at the first character: in "c x=\"5\"/", start 3 begins at x and end 7 is
        // the closing quote.
        const int count = XmlDocument::parseAttributes(tag, 1, static_cast<int>(tag.size()), got);
        EXPECT_EQ(count, static_cast<int>(c.attributes.size()));
        std::vector<XmlAttribute> want{{"old", "pair"}};
        want.insert(want.end(), c.attributes.begin(), c.attributes.end());
        EXPECT_EQ(got, want);
    }
    std::vector<XmlAttribute> got;
    EXPECT_EQ(XmlDocument::parseAttributes("c x=\"5\"/", 3, 7, got), 1); // a sub-range
    // Start 0 and an end past the text are brought within the text; a start after the end reads
    // nothing.
    EXPECT_EQ(XmlDocument::parseAttributes("x=\"5\"", 0, 99, got), 1);   // clamped
    EXPECT_EQ(XmlDocument::parseAttributes("x=\"5\"", 4, 2, got), 0);
}

// The document numbers a 1, b 2, the two c's 3 and 4, d 5, e 6 and f 7, so node 1 has children 2
// and 5, its grandchildren are skipped, and e, outside a's subtree, is not included.
TEST(XmlDocumentTest, CollectChildrenSkipsGrandchildrenAndStopsAtTheSubtreeEnd) {
    XmlDocument doc;
    ASSERT_TRUE(doc.loadBytes("<a><b><c/><c/></b><d/></a><e><f/></e>"));
    std::vector<XmlNode> nodes;
    for (int n = 1; n <= doc.nodeCount(); ++n) {
        // nodeAt fills the node just added, so nodes[n - 1] holds node n.
        doc.nodeAt(n, nodes.emplace_back());
    }
    struct Case {
        int n;
        std::vector<int> children;
    };
    const Case cases[] = {{1, {2, 5}}, {2, {3, 4}}, {3, {}}, {6, {7}}, {0, {}}, {9, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        // The 42 must be gone afterwards: collectChildren replaces the vector, and numbers 0 and
        // 9, outside the nodes, leave it empty.
        std::vector<int> out{42};
        EXPECT_EQ(XmlDocument::collectChildren(nodes, c.n, out),
                  static_cast<int>(c.children.size()));
        EXPECT_EQ(out, c.children);
        if (c.n >= 1 && c.n <= doc.nodeCount()) {
            EXPECT_EQ(out, nodes[static_cast<std::size_t>(c.n) - 1].children);
        }
    }
}

// Each result is reached by position under the root, then by the names of its own children, the
// way the rating answer is read.
TEST(XmlDocumentTest, RatingAnswerPaths) {
    const std::string answer =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<offerRatingResults>"
        "<offerRatingResult><offerId>OFB-1</offerId><rating currency=\"USD\">"
        "<originalTotalAmount>59.99</originalTotalAmount><finalTotalAmount>29.99</finalTotalAmount>"
        "</rating></offerRatingResult>"
        "<offerRatingResult><offerId>OFB-2</offerId><rating><finalTotalAmount>0</finalTotalAmount>"
        "</rating></offerRatingResult>"
        "</offerRatingResults>";
    const XmlDocument doc = loaded(answer);
    int count = 0;
    ASSERT_TRUE(doc.childCountAt("offerRatingResults", count));
    ASSERT_EQ(count, 2);
    const char* const ids[] = {"OFB-1", "OFB-2"};
    const char* const amounts[] = {"29.99", "0"};
    for (int i = 1; i <= count; ++i) {
        const std::string base = "offerRatingResults/@" + std::to_string(i);
        std::string id, amount;
        EXPECT_TRUE(doc.textAt(base + "/offerId", id));
        EXPECT_TRUE(doc.textAt(base + "/rating/finalTotalAmount", amount));
        EXPECT_EQ(id, ids[i - 1]);
        EXPECT_EQ(amount, amounts[i - 1]);
    }
}

// The copy is made before the reload, so it must keep the sample's nodes, declaration and pieces.
TEST(XmlDocumentTest, ReloadingAndCopyingGiveIndependentDocuments) {
    XmlDocument doc = loaded(kSample);
    const XmlDocument copy = doc;
    ASSERT_TRUE(doc.loadBytes("<z><y>7</y></z>"));
    EXPECT_EQ(doc.nodeCount(), 2);
    EXPECT_EQ(doc.declaration(), "");
    std::string text;
    EXPECT_TRUE(copy.textAt("a/@2", text));
    EXPECT_EQ(text, "2");
    EXPECT_EQ(copy.declaration(), kDeclaration);
    EXPECT_EQ(copy.pieces().size(), 8U);

    doc.clear();
    EXPECT_EQ(doc.nodeCount(), 0);
    // clear empties the nodes only; the pieces stay until the next parse.
    EXPECT_FALSE(doc.pieces().empty()); // the pieces of the last parse stay until the next one
}

} // namespace
} // namespace pricewren
