#pragma once
// JsonDocument: a lenient JSON reader that turns a text into a flat list of nodes in document
// order (name, value text, depth, type) and answers dotted path queries such as
// "offers[3].countries.isPurchasable". Works on bytes; UTF-8 passes through unchanged.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pricewren {

enum JsonType : int {
    jsonBare = 0,
    jsonNumber = 1,
    jsonString = 2,
    jsonBoolean = 3,
    jsonObject = 4,
    jsonArray = 5,
    jsonNull = 6,
};

struct JsonNode {
    std::string name;
    std::string value;
    int depth = 0;
    int type = 0;
};

class JsonDocument {
public:
    JsonDocument();
    ~JsonDocument();
    JsonDocument(const JsonDocument& other);
    JsonDocument& operator=(const JsonDocument& other);
    JsonDocument(JsonDocument&&) noexcept;
    JsonDocument& operator=(JsonDocument&&) noexcept;

    int nodeCount() const;
    // position from 1; an empty record outside 1..nodeCount().
    JsonNode nodeAt(int position) const;
    int allNodes(std::vector<JsonNode>& out) const;
    // The value of the first node in document order whose ancestor names equal the path's
    // parts; empty with type and position 0 when none. With decode, strings lose their escapes
    // (\uXXXX becomes UTF-8), booleans read "1"/"0", containers their member count, null "".
    std::string getValue(std::string_view path, int* type = nullptr, int* position = nullptr,
                         bool decode = false) const;
    // Members of an object or elements of an array at path; 0 otherwise.
    int memberCount(std::string_view path) const;
    bool parse(std::string_view text);
    bool parseBytes(std::string_view bytes);
    int feed(std::string_view bytes);
    void feedText(std::string_view text);
    void reset();
    // Same answer as getValue without decoding, found by a second, independent walk.
    std::string getValueExact(std::string_view path, int* type = nullptr,
                              int* position = nullptr) const;

    // getValue without decoding and without a copy: the view stays valid until the document
    // is next changed (parse, feed, reset, assignment).
    std::string_view getValueView(std::string_view path, int* type = nullptr,
                                  int* position = nullptr) const;
    // Bytes held for the node list, its texts and the path index (capacity, not just size).
    std::size_t memoryBytes() const;

private:
    struct Impl;
    Impl* impl_;
};

} // namespace pricewren
