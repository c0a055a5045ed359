/*
 * Tests JsonDocument, a lenient reader that flattens JSON into a list of nodes and answers dotted
 * and indexed path queries over them. Each node has a name, a depth, a type code and a raw value.
 * Judging by the sample, type 1 is a number, 2 a string, 3 a boolean, 4 an object, 5 an array and
 * 6 null, while 0 is any value not recognized. Containers carry "{ n }" or "[ n ]" with their
 * member count, and the root is named JSON at depth 1. listing renders every node into one string,
 * so a whole parse result compares in a single expectation.
 */
#include "support/json/json_document.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pricewren {
namespace {

// "name/depth/type/value" of every node, joined by " | ".
std::string listing(const JsonDocument& doc) {
    std::vector<JsonNode> nodes;
    doc.allNodes(nodes);
    std::string out;
    for (const JsonNode& node : nodes) {
        if (!out.empty()) {
            out += " | ";
        }
        out += node.name + "/" + std::to_string(node.depth) + "/" + std::to_string(node.type) +
               "/" + node.value;
    }
    return out;
}

// Parses into seven nodes: the root, a, b with three elements, and the empty object c.
const char* const sample = R"({"a":1,"b":[true,"x",null],"c":{}})";

TEST(JsonDocumentTest, SampleDocumentGivesSevenNodes) {
    JsonDocument doc;
    ASSERT_TRUE(doc.parse(sample));
    // Members sit at depth 2 and array elements at depth 3, named [0] to [2]. The empty object c
    // lists as "{ 0 }".
    EXPECT_EQ(listing(doc), "JSON/1/4/{ 3 } | a/2/1/1 | b/2/5/[ 3 ] | [0]/3/3/true | "
                            "[1]/3/2/x | [2]/3/6/null | c/2/4/{ 0 }");
}

TEST(JsonDocumentTest, PathQueriesOnSampleDocument) {
    struct Case {
        const char* path;
        const char* value;
        int type;
        int position;
    };
    // position is the node's 1-based place in the list (root 1, c 7), and a miss gives "", type 0
    // and position 0. ".a" drops its leading dot, while "b.[1]" and "b[01]" miss because splitPath
    // yields a blank middle part and an index written differently. "JSON" misses because the empty
    // path is the only way to reach the root.
    const Case cases[] = {
        {"b[1]", "x", 2, 5},  {"b[5]", "", 0, 0},  {"d", "", 0, 0},        {"b.[1]", "", 0, 0},
        {"", "{ 3 }", 4, 1},  {"a", "1", 1, 2},    {"b", "[ 3 ]", 5, 3},   {"b[2]", "null", 6, 6},
        {".a", "1", 1, 2},    {"b[01]", "", 0, 0}, {"A", "", 0, 0},        {"a.b", "", 0, 0},
        {"c", "{ 0 }", 4, 7}, {"JSON", "", 0, 0},  {"b[0]", "true", 3, 4},
    };
    JsonDocument doc;
    ASSERT_TRUE(doc.parse(sample));
    for (const Case& c : cases) {
        int type = -1;
        int position = -1;
        // getValue and getValueExact must give the same value, type and position for every path.
        EXPECT_EQ(doc.getValue(c.path, &type, &position), c.value) << c.path;
        EXPECT_EQ(type, c.type) << c.path;
        EXPECT_EQ(position, c.position) << c.path;
        int exactType = -1;
        int exactPosition = -1;
        EXPECT_EQ(doc.getValueExact(c.path, &exactType, &exactPosition), c.value) << c.path;
        EXPECT_EQ(exactType, c.type) << c.path;
        EXPECT_EQ(exactPosition, c.position) << c.path;
    }
}

// memberCount counts direct children only, so "o" has 3 and "o.y" has 1. Scalars and missing paths
// give 0.
TEST(JsonDocumentTest, MemberCounts) {
    struct Case {
        const char* text;
        const char* path;
        int count;
    };
    const Case cases[] = {
        {sample, "b", 3},
        {sample, "c", 0},
        {sample, "", 3},
        {sample, "a", 0},
        {sample, "missing", 0},
        {R"({"o":{"x":1,"y":{"z":2},"w":[]}})", "o", 3},
        {R"({"o":{"x":1,"y":{"z":2},"w":[]}})", "o.y", 1},
        {R"([[1,2,3],[]])", "[0]", 3},
        {R"([[1,2,3],[]])", "", 2},
        {R"({"a":{"b":1)", "a", 0}, // cut off: the open object reports no members
        {R"({"a":{"b":1)", "", 0},
    };
    for (const Case& c : cases) {
        JsonDocument doc;
        doc.parse(c.text);
        EXPECT_EQ(doc.memberCount(c.path), c.count) << c.text << " @ " << c.path;
    }
}

// A root array is addressed by an index at the start of the path.
TEST(JsonDocumentTest, RootArrayIsReachedByIndex) {
    JsonDocument doc;
    ASSERT_TRUE(doc.parse(R"([{"k":"v"},7])"));
    EXPECT_EQ(doc.getValue("[0].k"), "v");
    EXPECT_EQ(doc.getValue("[1]"), "7");
    EXPECT_EQ(doc.memberCount("[0]"), 1);
}

TEST(JsonDocumentTest, LenientAndMalformedInput) {
    struct Case {
        const char* text;
        const char* nodes;
    };
    // An empty slot between commas, or after a trailing comma, becomes an empty node of type 6.
    // "1.50" keeps its raw text with type 0 because it is not written the way the number test
    // accepts. With a mismatched closing bracket, the root's type follows the bracket that closed
    // it.
    const Case cases[] = {
        {"[1,,2]", "JSON/1/5/[ 3 ] | [0]/2/1/1 | [1]/2/6/ | [2]/2/1/2"},
        {"[1,2,]", "JSON/1/5/[ 3 ] | [0]/2/1/1 | [1]/2/1/2 | [2]/2/6/"},
        {R"({"a":1.50})", "JSON/1/4/{ 1 } | a/2/0/1.50"},
        // a backslash and quote stay in the raw value
        {R"({"s":"a\"b"})", R"(JSON/1/4/{ 1 } | s/2/2/a\"b)"},
        {R"({"s":"x\\"})", R"(JSON/1/4/{ 1 } | s/2/2/x\\)"},
        // carriage returns and line feeds vanish from strings, white space from bare values
        {"{\"s\":\"x\r\ny\",\"n\": 1 2 }", "JSON/1/4/{ 2 } | s/2/2/xy | n/2/1/12"},
        // backslashes mean nothing in keys: the key ends at the first quote
        {R"({"k\"x":1})", R"(JSON/1/4/{ 1 } | k\/2/1/1)"},
        // anything between a key and its colon is skipped
        {R"({"a" "b":1})", "JSON/1/4/{ 1 } | a/2/1/1"},
        {R"({"a":})", "JSON/1/4/{ 1 } | a/2/6/"},
        {R"({"a":,"b":2})", "JSON/1/4/{ 2 } | a/2/6/ | b/2/1/2"},
        // text before the document is skipped; a second document replaces the first
        {R"(xx{"a":"q"} {"b":2})", "JSON/1/4/{ 1 } | b/2/1/2"},
        {R"({"a":1} trailing, "x")", "JSON/1/4/{ 1 } | a/2/1/1"},
        // cut off: open containers keep type 0 (or 4 for an object element) and report 0
        {R"({"a":{"b":1)", "JSON/1/0/{ 0 } | a/2/0/ | b/3/0/"},
        {R"([{"x":1)", "JSON/1/0/[ 0 ] | [0]/3/4/{ 0 } | x/3/0/"},
        {R"([{"x":1}])", "JSON/1/5/[ 1 ] | [0]/2/4/{ 1 } | x/3/1/1"},
        {"[[1,2],[3", "JSON/1/0/[ 0 ] | [0]/2/5/[ 2 ] | [0]/3/1/1 | [1]/3/1/2 | [1]/2/0/ | "
                      "[0]/3/0/"},
        // a closing bracket of the other kind closes the open container anyway
        {R"({"a":1])", "JSON/1/5/[ 0 ] | a/2/1/1"},
        {"[1}", "JSON/1/4/{ 0 } | [0]/2/1/1"},
        {R"({"v":tRuE,"w":nULL,"x":abc,"y":1e3,"z":-0})",
         "JSON/1/4/{ 5 } | v/2/3/tRuE | w/2/6/nULL | x/2/0/abc | y/2/0/1e3 | z/2/1/-0"},
        {"[\"\xE4\xB8\xAD\xE6\x96\x87\"]", "JSON/1/5/[ 1 ] | [0]/2/2/\xE4\xB8\xAD\xE6\x96\x87"},
    };
    for (const Case& c : cases) {
        JsonDocument doc;
        doc.parse(c.text);
        EXPECT_EQ(listing(doc), c.nodes) << c.text;
    }
}

// parse reports true only when more than the root node was made. "{}" and " [ ] " give only the
// root; "x[1" skips the leading text and yields an element; "{\"a" yields a key node.
TEST(JsonDocumentTest, ParseReportsFalseForAtMostOneNode) {
    struct Case {
        const char* text;
        bool parsed;
    };
    const Case cases[] = {
        {"", false},   {"abc", false}, {"{}", false},        {" [ ] ", false}, {"{", false},
        {"[1]", true}, {"x[1", true},  {R"({"a":1})", true}, {"{\"a", true},   {"}{", false},
    };
    for (const Case& c : cases) {
        JsonDocument doc;
        EXPECT_EQ(doc.parse(c.text), c.parsed) << c.text;
    }
}

// A bare value has type 1 only when printing its number with "%.13g" gives back the same text.
// "1.0" prints as "1", so it gets 0. "1e-7" prints as "1e-07", so only the second spelling gets 1.
// 14 digits print as 1.234567890123e+13 and get 0, while "123456789012.5" fits in 13 digits and
// gets 1.
TEST(JsonDocumentTest, BareValueNumberTest) {
    struct Case {
        const char* bare;
        int type;
    };
    const Case cases[] = {
        {"10", 1},
        {"-2.5", 1},
        {"0", 1},
        {"-0", 1},
        {"0.1", 1},
        {"1e3", 0},
        {"0.50", 0},
        {"1.0", 0},
        {"007", 0},
        {"+1", 0},
        {".5", 0},
        {"1e-7", 0},
        {"1e-07", 1},
        {"1e+20", 1},
        {"1E+20", 0},
        {"9999999999999", 1},
        {"12345678901234", 0},
        {"123456789012.5", 1},
        {"TRUE", 3},
        {"False", 3},
        {"Null", 6},
        {"nul", 0},
        {"-", 0},
    };
    for (const Case& c : cases) {
        JsonDocument doc;
        doc.parse(std::string("{\"v\":") + c.bare + "}");
        int type = -1;
        EXPECT_EQ(doc.getValue("v", &type), c.bare);
        EXPECT_EQ(type, c.type) << c.bare;
    }
}

TEST(JsonDocumentTest, DecodingByType) {
    struct Case {
        const char* text; // the document {"v":<text>}
        const char* decoded;
    };
    const Case cases[] = {
        {R"("a\"b")", "a\"b"},
        {R"("\n\t\r\b\f")", "\n\t\r\b\f"},
        {R"("\/\\\q")", "/\\q"},
        {R"("caf\u00e9")", "caf\xC3\xA9"},
        {R"("\u4E2d")", "\xE4\xB8\xAD"},
        {R"("\ud83d\ude00!")", "\xF0\x9F\x98\x80!"},
        {R"("\ud83d")", "?"},
        {R"("\ude00x")", "?x"},
        {R"("\ud83dx\ude00")", "?x?"},
        {R"("\u12")", "\\u12"},
        {R"("\u12G4")", "\\u12G4"},
        {R"("R&amp;D")", "R&amp;D"},
        {"tRUE", "1"},
        {"false", "0"},
        {"null", ""},
        {"-2.5", "-2.5"},
        {"abc", "abc"},
        {"[1,2,3]", "3"},
        {R"({"x":{}})", "1"},
    };
    for (const Case& c : cases) {
        JsonDocument doc;
        doc.parse(std::string("{\"v\":") + c.text + "}");
        EXPECT_EQ(doc.getValue("v", nullptr, nullptr, true), c.decoded) << c.text;
    }
    JsonDocument doc;
    doc.parse(sample);
    // Decoding the root gives its member count.
    EXPECT_EQ(doc.getValue("", nullptr, nullptr, true), "3");
}

TEST(JsonDocumentTest, EmptyDocumentAndOutOfRangeNodes) {
    JsonDocument doc;
    int type = -1;
    int position = -1;
    // On a document that has never been parsed, the empty path still reports type 0 and position
    // 0.
    EXPECT_EQ(doc.getValue("", &type, &position), "");
    EXPECT_EQ(type, 0);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(doc.memberCount(""), 0);
    doc.parse(sample);
    // nodeAt accepts 1 to nodeCount (7 here); 0, negatives and anything past the end give an
    // all-empty node.
    for (const int outside : {0, -1, 8, 1000}) {
        const JsonNode node = doc.nodeAt(outside);
        EXPECT_TRUE(node.name.empty() && node.value.empty() && node.depth == 0 && node.type == 0);
    }
    EXPECT_EQ(doc.nodeAt(7).name, "c");
}

TEST(JsonDocumentTest, FeedingInPiecesEqualsOneParse) {
    const std::string text = R"({"k\\ey":"va\"l\\","n":[1, 2.5 ,{"x":"y\ud83d"}],"e":"",)"
                             "\"long\":\"" +
                             std::string(300, 'z') + "\"}";
    JsonDocument whole;
    whole.parse(text);
    for (std::size_t piece = 1; piece <= 7; ++piece) {
        JsonDocument pieces;
        pieces.reset();
        for (std::size_t at = 0; at < text.size(); at += piece) {
            pieces.feedText(std::string_view(text).substr(at, piece));
        }
        EXPECT_EQ(listing(pieces), listing(whole)) << piece;
        // The query returns the raw escape, since getValue does not decode by default.
        EXPECT_EQ(pieces.getValue("n[2].x"), "y\\ud83d");
    }
}

TEST(JsonDocumentTest, CopiesAreIndependent) {
    JsonDocument original;
    original.parse(sample);
    // Both the copy and the assignment keep answering from their own nodes after the original
    // reparses. After the move, the source reports no nodes.
    EXPECT_EQ(original.getValue("b[1]"), "x"); // builds the index before copying
    JsonDocument copy(original);
    JsonDocument assigned;
    assigned = original;
    original.parse(R"({"b":["other"]})");
    EXPECT_EQ(original.getValue("b[0]"), "other");
    EXPECT_EQ(copy.getValue("b[1]"), "x");
    EXPECT_EQ(assigned.memberCount("b"), 3);
    JsonDocument moved(std::move(copy));
    EXPECT_EQ(moved.getValue("a"), "1");
    EXPECT_EQ(copy.nodeCount(), 0);
}

TEST(JsonDocumentTest, RootNodeValueIsReplacedByLaterDocument) {
    JsonDocument doc;
    doc.parse(R"({"a":1})");
    // Feeding a second document without reset replaces the first: only the array's nodes remain
    // and "a" no longer resolves.
    doc.feedText(R"([5,6])");
    EXPECT_EQ(listing(doc), "JSON/1/5/[ 2 ] | [0]/2/1/5 | [1]/2/1/6");
    EXPECT_EQ(doc.getValue("a"), "");
    EXPECT_EQ(doc.getValue("[1]"), "6");
}

} // namespace
} // namespace pricewren
