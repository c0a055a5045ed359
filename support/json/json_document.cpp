/*
 * Parses JSON text, possibly fed in chunks, into a flat node list held by Impl and answers path
 * queries against it. A byte-driven state machine appends one node per object member or array
 * element: stateStack holds the open states and parentStack the 1-based positions of the nodes
 * they belong to. Containers get their type, final depth and "{ n }" or "[ n ]" count value only
 * when they close. Queries walk a trie that pathIndex builds lazily from depths and names and
 * reuses until feed or reset marks it stale, while getValueExact answers the same question by a
 * linear scan. JsonDocument only owns the Impl and forwards to it.
 */
#include "support/json/json_document.h"

#include "support/json/json_names.h"
#include "support/json/json_path_index.h"
#include "support/json/json_text.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace pricewren {

namespace {

// A member or element node moves in place from inKey or expectValue into inString, inBare,
// inObject or inArray (the top entry is overwritten) and is popped when its value ends.
enum State : std::uint8_t {
    inObject = 1,
    inArray = 2,
    inKey = 3,
    afterKey = 4,
    expectValue = 5,
    inString = 6,
    inBare = 7,
};

bool isWhitespace(char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// Drops two bytes on each side of a count value: "{ 12 }" gives "12"; anything shorter than four
// bytes gives empty.
std::string_view cutBrackets(std::string_view value) {
    return value.size() >= 4 ? value.substr(2, value.size() - 4) : std::string_view{};
}

} // namespace

// The node list is held as parallel arrays; names are interned (the same key text recurs in
// every record of a catalog) and values live in one text arena.
struct JsonDocument::Impl {
    // Node list.
    std::vector<std::uint32_t> names;
    // The root is at depth 1, its members and elements at 2, and each nested level one more.
    std::vector<std::int32_t> depths;
    std::vector<std::uint8_t> types;
    // A node's value is arena[offset, offset + length); the types hold JsonType values.
    std::vector<std::uint32_t> valueOffsets;
    std::vector<std::uint32_t> valueLengths;
    // All value texts end to end, in the order the values finished.
    std::string arena;

    json::NameTable nameTable;
    std::vector<std::uint32_t> elementNameIds; // "[k]" -> id, filled on demand

    // Parser state.
    std::vector<std::int32_t> parentStack;
    std::vector<std::uint8_t> stateStack;
    // Node count at the last comma seen in an array; an equal count at the next ',' or ']' means
    // no element was written in between.
    std::size_t lastCommaNodeCount = 0;
    // Per-depth counters of the elements or members of the container open at that depth;
    // closeContainer reads and zeroes them.
    std::vector<std::int32_t> elementCounts;
    std::vector<std::int32_t> memberCounts;
    std::int32_t depth = 0;
    // Set while the last string byte was an unpaired backslash, so the next quote belongs to the
    // string; kept across feed calls.
    bool escapePending = false;
    // Text of the key or string or bare value being read.
    std::string buffer;

    // Built on the first query after a change.
    mutable json::PathIndex index;
    mutable bool indexReady = false;
    // The previous query and the trie node after each of its parts that ended at a separator.
    struct Step {
        std::size_t separator; // where in the path the part ended
        std::uint32_t node;
    };
    mutable std::string lastPath;
    mutable std::vector<Step> lastSteps;

    Impl() = default;
    Impl(const Impl&) = default; // the index holds no pointers: a copy stays valid

    std::size_t size() const { return names.size(); }

    std::uint32_t intern(std::string_view text) { return nameTable.intern(text); }

    // Element names are interned as "[k]" so a path part such as [3] matches them like a member
    // name. Ids for indices below 2^20 are cached; larger indices are formatted and interned on
    // each call.
    std::uint32_t elementName(std::int32_t index) {
        const auto k = static_cast<std::size_t>(index);
        if (k < elementNameIds.size() && elementNameIds[k] != 0) {
            return elementNameIds[k];
        }
        char text[16] = "[";
        // "[" plus at most 11 characters of an int32 plus "]" fits the buffer; to_chars stops one
        // short of the end to keep room for the bracket.
        char* end = std::to_chars(text + 1, text + sizeof text - 1, index).ptr;
        *end++ = ']';
        const std::uint32_t id =
            intern(std::string_view(text, static_cast<std::size_t>(end - text)));
        if (k < (std::size_t{1} << 20)) {
            if (k >= elementNameIds.size()) {
                elementNameIds.resize(k + 1, 0);
            }
            elementNameIds[k] = id;
        }
        return id;
    }

    std::string_view value(std::size_t index) const {
        return std::string_view(arena).substr(valueOffsets[index], valueLengths[index]);
    }

    // Values are addressed with 32-bit offsets: past 4 GiB of value text, further values
    // read as empty.
    void setValue(std::size_t index, std::string_view text) {
        constexpr std::size_t limit = std::numeric_limits<std::uint32_t>::max();
        if (arena.size() + text.size() > limit) {
            valueOffsets[index] = 0;
            valueLengths[index] = 0;
            return;
        }
        valueOffsets[index] = static_cast<std::uint32_t>(arena.size());
        valueLengths[index] = static_cast<std::uint32_t>(text.size());
        arena.append(text);
    }

    // Writes the "{ 3 }" form that cutBrackets and memberCount read back.
    void setCountValue(std::size_t index, char open, std::int32_t count, char close) {
        char text[24] = {open, ' '};
        char* end = std::to_chars(text + 2, text + sizeof text - 2, count).ptr;
        *end++ = ' ';
        *end++ = close;
        setValue(index, std::string_view(text, static_cast<std::size_t>(end - text)));
    }

    // Every node gets one entry in each of the five arrays, so they keep the same length; the
    // value stays empty until setValue.
    std::size_t appendNode(std::uint32_t name, std::int32_t nodeDepth, std::uint8_t type) {
        names.push_back(name);
        depths.push_back(nodeDepth);
        types.push_back(type);
        valueOffsets.push_back(0);
        valueLengths.push_back(0);
        return names.size() - 1;
    }

    void clearNodes() {
        names.clear();
        depths.clear();
        types.clear();
        valueOffsets.clear();
        valueLengths.clear();
        arena.clear();
        indexReady = false;
    }

    // Unlike clearNodes, this also clears the stacks, counters and buffer, so the next byte is
    // read as if nothing had been fed.
    void reset() {
        clearNodes();
        parentStack.clear();
        stateStack.clear();
        lastCommaNodeCount = 0;
        elementCounts.clear();
        memberCounts.clear();
        depth = 0;
        escapePending = false;
        buffer.clear();
    }

    // 0-based index of the node of the open state, or -1 when the stack is not sound (the
    // state machine never lets that happen; callers then leave the nodes alone).
    std::ptrdiff_t currentNode() const {
        if (parentStack.empty()) {
            return -1;
        }
        const std::int32_t top = parentStack.back();
        if (top < 1 || static_cast<std::size_t>(top) > size()) {
            return -1;
        }
        return top - 1;
    }

    // The state and parent stacks move together.
    void pop() {
        if (!stateStack.empty()) {
            stateStack.pop_back();
        }
        if (!parentStack.empty()) {
            parentStack.pop_back();
        }
    }

    // Grows with zeros, so a depth never seen before counts from 0.
    static std::int32_t& counterAt(std::vector<std::int32_t>& counters, std::int32_t at) {
        const auto k = static_cast<std::size_t>(at);
        if (k >= counters.size()) {
            counters.resize(k + 1, 0);
        }
        return counters[k];
    }

    // Runs at a '{' or '[' while no document is open, also after a root has closed, so a second
    // top-level value replaces the nodes of the first. The root is named JSON, is position 1, and
    // holds an empty count until it closes.
    void beginDocument(char c) {
        clearNodes();
        const std::size_t root = appendNode(intern("JSON"), 1, 0);
        parentStack.assign({1, 1});
        depth = 2;
        stateStack.push_back(c == '{' ? inObject : inArray);
        setValue(root, c == '{' ? "{ 0 }" : "[ 0 ]");
    }

    // Opens a node for a key (inKey), an array element (expectValue) or an object in an array
    // (inObject). An element of the array open at depth D takes its "[k]" name from
    // elementCounts[D]; an object element raises depth to D+1 first and so reads depth - 1. A new
    // key adds to memberCounts at the object's depth minus one, where closeContainer reads it.
    void beginNode(std::uint8_t state) {
        const std::uint8_t previous = stateStack.empty() ? 0 : stateStack.back();
        stateStack.push_back(state);
        std::uint32_t name = 0;
        std::uint8_t type = 0;
        if (state == expectValue && previous == inArray && depth >= 0) {
            name = elementName(++counterAt(elementCounts, depth) - 1);
        }
        if (state == inObject) {
            type = 4;
            ++depth;
            if (previous == inArray && depth >= 1) {
                name = elementName(++counterAt(elementCounts, depth - 1) - 1);
            }
        }
        if (state == inKey && previous == inObject && depth >= 1) {
            ++counterAt(memberCounts, depth - 1);
        }
        buffer.clear();
        const std::size_t node = appendNode(name, depth, type);
        if (state == inObject) {
            setValue(node, "{ 0 }");
        }
        parentStack.push_back(static_cast<std::int32_t>(node + 1));
    }

    // For {"a":[1,2]}: elements 1 and 2 raise elementCounts[3] to 2, and at ']' depth is 3, so at
    // = 3 gives 2. Depth drops to 2, and node a becomes "[ 2 ]", type array, depth 2. At '}' at =
    // depth - 1 = 1 holds the one member, so the root becomes "{ 1 }" at depth 1. Setting
    // depths[k] here also lowers an object opened inside an array, which beginNode appended one
    // level deeper than its sibling elements.
    void closeContainer(bool object) {
        std::int32_t count = 0;
        const std::int32_t at = object ? depth - 1 : depth;
        std::vector<std::int32_t>& counters = object ? memberCounts : elementCounts;
        if (at >= 0 && static_cast<std::size_t>(at) < counters.size()) {
            count = counters[static_cast<std::size_t>(at)];
            // Zeroed so the next container at this depth counts from 0.
            counters[static_cast<std::size_t>(at)] = 0;
        }
        --depth;
        const std::ptrdiff_t node = currentNode();
        if (node >= 0) {
            const auto k = static_cast<std::size_t>(node);
            setCountValue(k, object ? '{' : '[', count, object ? '}' : ']');
            types[k] = object ? 4 : 5;
            depths[k] = depth;
        }
        pop();
    }

    // Commas between members need nothing: only a quote opening a key or the closing brace acts.
    void onObjectChar(char c) {
        if (c == '"') {
            beginNode(inKey);
        } else if (c == '}') {
            closeContainer(true);
        }
    }

    // The key node was appended nameless by beginNode and is named at the closing quote. A
    // backslash has no meaning here, and line breaks are dropped.
    void onKeyChar(char c) {
        if (c == '"') {
            if (size() > 0) {
                names.back() = intern(buffer);
            }
            stateStack.back() = afterKey;
        } else if (c != '\r' && c != '\n') {
            buffer += c;
        }
    }

    // Any other byte between the key and the colon is ignored.
    void onColonChar(char c) {
        if (c == ':') {
            stateStack.back() = expectValue;
        }
    }

    // The newest node is the one the finished scalar belongs to, since a scalar has no child
    // nodes.
    void finishNewest(std::uint8_t type, std::string_view text) {
        if (size() > 0) {
            types.back() = type;
            setValue(size() - 1, text);
        }
    }

    // A terminator where a value was expected ("a":, or an empty array slot) makes the node null
    // with an empty value, and '}' also closes the object. '[' or '{' turn this same node into the
    // container, so its children follow it one level deeper; its type and count come when it
    // closes.
    void onValueChar(char c) {
        if (c == ',' || c == ']' || c == '}') {
            finishNewest(6, {});
            pop();
            if (c == '}') {
                onObjectChar(c);
            }
        } else if (c == '[' || c == '{') {
            buffer.clear();
            stateStack.back() = c == '[' ? inArray : inObject;
            ++depth;
        } else if (isWhitespace(c)) {
        } else if (c == '"') {
            buffer.clear();
            stateStack.back() = inString;
        } else {
            // Any other byte starts a bare value (number, true, false, null or other text) that
            // runs to the next terminator.
            buffer.assign(1, c);
            stateStack.back() = inBare;
        }
    }

    void onStringChar(char c) {
        // The value keeps its escapes as written; only getValue with decode resolves them.
        if (c == '"' && !escapePending) {
            finishNewest(2, buffer);
            pop();
        } else if (c != '\r' && c != '\n') {
            buffer += c;
            // A backslash flips the flag, so after "\\" it is off again and the next quote ends
            // the string.
            escapePending = c == '\\' ? !escapePending : false;
        }
    }

    // Numbers go by json::isNumberText. true or false in any case are boolean, and null or nothing
    // at all are null. Any other text is bare: "TRUE" gives 3, "nil" gives 0.
    static std::uint8_t bareType(std::string_view text) {
        if (json::isNumberText(text)) {
            return 1;
        }
        if (text.size() == 4 || text.size() == 5) {
            std::string upper(text);
            for (char& c : upper) {
                if (c >= 'a' && c <= 'z') {
                    c = static_cast<char>(c - 'a' + 'A');
                }
            }
            if (upper == "TRUE" || upper == "FALSE") {
                return 3;
            }
            if (upper == "NULL") {
                return 6;
            }
        }
        return text.empty() ? 6 : 0;
    }

    // A bare value has no closing mark, so its terminator is consumed here and handed to the
    // parent state: '}' closes the object and ']' the array. ',' is passed on only in an array,
    // where it sets lastCommaNodeCount. Blanks are dropped even inside the value, so "1 2" reads
    // as 12.
    void onBareChar(char c) {
        if (c == ',' || c == ']' || c == '}') {
            finishNewest(bareType(buffer), buffer);
            pop();
            if (c == '}') {
                onObjectChar(c);
            } else if (c == ']') {
                onArrayChar(c);
            } else if (!stateStack.empty() && stateStack.back() == inArray) {
                onArrayChar(c);
            }
        } else if (!isWhitespace(c)) {
            buffer += c;
        }
    }

    // A null element named by the next index, with an empty value, built the way onValueChar
    // finishes a missing value.
    void emptyElement() {
        beginNode(expectValue);
        onValueChar(',');
    }

    void onArrayChar(char c) {
        if (isWhitespace(c)) {
            return;
        }
        if (c == ',') {
            // In "[1,,2]" no node was added between the two commas, so a null [1] is inserted and
            // 2 becomes [2], three elements in all; "[1,]" likewise ends with a null [1].
            if (size() == lastCommaNodeCount) {
                emptyElement();
            }
            lastCommaNodeCount = size();
        } else if (c == ']') {
            if (size() == lastCommaNodeCount) {
                emptyElement();
            }
            closeContainer(false);
        } else if (c == '{') {
            beginNode(inObject);
        } else {
            beginNode(expectValue);
            onValueChar(c);
        }
    }

    // Bytes before the first '{' or '[' are skipped, and so is a text whose top level is a scalar.
    // All parser state lives in Impl between calls, so a text may arrive in pieces split at any
    // byte. Marking the index stale here makes the next query rebuild it.
    void feed(std::string_view bytes) {
        indexReady = false;
        const char* p = bytes.data();
        const char* const end = p + bytes.size();
        while (p < end) {
            if (stateStack.empty()) {
                if (*p == '{' || *p == '[') {
                    beginDocument(*p);
                }
                ++p;
                continue;
            }
            switch (stateStack.back()) {
            case inString: {
                // Copy the run of ordinary bytes at once; each of them clears escapePending.
                const char* run = p;
                while (run < end && *run != '"' && *run != '\\' && *run != '\r' && *run != '\n') {
                    ++run;
                }
                if (run != p) {
                    buffer.append(p, run);
                    escapePending = false;
                    p = run;
                    continue;
                }
                onStringChar(*p);
                break;
            }
            case inKey: {
                // Keys get no escape handling, so the run stops only at a quote or a line break.
                const char* run = p;
                while (run < end && *run != '"' && *run != '\r' && *run != '\n') {
                    ++run;
                }
                if (run != p) {
                    buffer.append(p, run);
                    p = run;
                    continue;
                }
                onKeyChar(*p);
                break;
            }
            case inObject:
                onObjectChar(*p);
                break;
            case inArray:
                onArrayChar(*p);
                break;
            case afterKey:
                onColonChar(*p);
                break;
            case expectValue:
                onValueChar(*p);
                break;
            case inBare:
                onBareChar(*p);
                break;
            default:
                stateStack.pop_back();
                continue; // unreachable: every pushed state is known
            }
            ++p;
        }
    }

    // The query cache is cleared with the rebuild because its trie nodes belong to the previous
    // index.
    const json::PathIndex& pathIndex() const {
        if (!indexReady) {
            index.build(depths, names);
            lastPath.clear();
            lastSteps.clear();
            indexReady = true;
        }
        return index;
    }

    // Position (from 1) of the node the path names, 0 when none. The path is split as
    // json::splitPath does, part by part, without building a list of parts. Callers read many
    // paths with a common head ("offers[7].countries.giftable", then "offers[7].offerPath"),
    // so the trie nodes reached by the previous path's parts are kept and the walk resumes
    // after the longest shared head.
    std::size_t find(std::string_view path) const {
        // An empty path names the root.
        if (path.empty()) {
            return size() > 0 ? 1 : 0;
        }
        const json::PathIndex& trie = pathIndex();
        std::size_t shared = 0;
        const std::size_t limit = std::min(path.size(), lastPath.size());
        while (shared < limit && path[shared] == lastPath[shared]) {
            ++shared;
        }
        // A kept step's separator lies inside the shared head, so the part before it and the
        // separator are unchanged. After "offers[7].countries.giftable", "offers[7].offerPath"
        // shares 10 bytes, so the steps at 6 ('[') and 9 ('.') are kept. The walk then resumes at
        // byte 10 from the node of "[7]".
        std::size_t kept = 0;
        while (kept < lastSteps.size() && lastSteps[kept].separator < shared) {
            ++kept;
        }
        lastSteps.resize(kept);
        lastPath.assign(path);

        std::uint32_t node = 0;
        std::size_t start = 0;
        std::size_t from = 0;
        bool first = true;
        if (kept > 0) {
            const Step& step = lastSteps[kept - 1];
            node = step.node;
            from = step.separator + 1;
            // A '.' is not part of the next name, but '[' is, because element names are interned
            // as "[k]".
            start = path[step.separator] == '.' ? step.separator + 1 : step.separator;
            first = false;
        }
        for (std::size_t i = from; i <= path.size(); ++i) {
            const bool end = i == path.size();
            if (!end && path[i] != '.' && path[i] != '[') {
                continue;
            }
            const std::string_view part = path.substr(start, i - start);
            // "offers[7].countries" splits into offers, [7] and countries.
            start = end || path[i] == '.' ? i + 1 : i;
            if (first && part.empty()) {
                first = false;
                continue; // a path that begins with "." or "[" has no leading empty part
            }
            first = false;
            // A name that was never interned can match no node, so the trie is not walked for it.
            const std::uint32_t id = nameTable.find(part);
            if (id == json::NameTable::none) {
                return 0;
            }
            // The result is the child's position from 1, which find returns as is; 0 means no such
            // child.
            node = trie.child(node, id);
            if (node == 0) {
                return 0;
            }
            // Steps stay recorded even if a later part fails, since the head they cover still
            // holds for the next query.
            if (!end) {
                lastSteps.push_back(Step{i, node});
            }
        }
        return node;
    }

    // The walk over the node list that keeps the chain of names from the root's members down
    // to the current node; independent of the index.
    std::size_t findByChain(std::string_view path) const {
        if (path.empty()) {
            return size() > 0 ? 1 : 0;
        }
        std::vector<std::string_view> parts;
        json::splitPath(path, parts);
        const std::size_t n = parts.size();
        // matched[d] tells whether the names at levels 1..d equal parts 1..d.
        std::vector<bool> matched(n + 1, false);
        matched[0] = true;
        std::size_t known = 0; // levels 1..known hold entries of the current chain
        // k starts at 1 to skip the root; level 1 is a member or element of the root and is
        // compared with the first part.
        for (std::size_t k = 1; k < size(); ++k) {
            const std::int32_t level = depths[k] - 1;
            if (level < 1) {
                continue;
            }
            const auto d = static_cast<std::size_t>(level);
            // The node's parent level is part of the current chain; this holds whenever depths
            // grow by at most one from node to node.
            const bool complete = d - 1 <= known;
            if (d <= n) {
                // For "a.b", a node a at level 1 sets matched[1], and a following node b at level
                // 2 sets matched[2] and is returned.
                matched[d] = complete && matched[d - 1] && nameTable.text(names[k]) == parts[d - 1];
                if (d == n && matched[d]) {
                    return k + 1;
                }
            }
            // Entries of matched above d stay stale, but known falls to d, so they are not read
            // until rewritten.
            known = complete ? d : std::min(known, d - 1);
        }
        return 0;
    }
};

JsonDocument::JsonDocument() : impl_(new Impl) {}
JsonDocument::~JsonDocument() {
    delete impl_;
}
JsonDocument::JsonDocument(const JsonDocument& other) : impl_(new Impl(*other.impl_)) {}
JsonDocument& JsonDocument::operator=(const JsonDocument& other) {
    if (this != &other) {
        // The copy is made before the old Impl is deleted, so a failed copy leaves this document
        // as it was.
        Impl* copy = new Impl(*other.impl_);
        delete impl_;
        impl_ = copy;
    }
    return *this;
}
// The moved-from document gets a fresh empty Impl, so every member still works on it.
JsonDocument::JsonDocument(JsonDocument&& other) noexcept : impl_(other.impl_) {
    other.impl_ = new Impl;
}
JsonDocument& JsonDocument::operator=(JsonDocument&& other) noexcept {
    // Swapping hands this document's old contents to other, which then owns and frees them.
    std::swap(impl_, other.impl_);
    return *this;
}

int JsonDocument::nodeCount() const {
    return static_cast<int>(impl_->size());
}

JsonNode JsonDocument::nodeAt(int position) const {
    JsonNode node;
    if (position < 1 || static_cast<std::size_t>(position) > impl_->size()) {
        return node;
    }
    const auto k = static_cast<std::size_t>(position - 1);
    node.name = std::string(impl_->nameTable.text(impl_->names[k]));
    node.value = std::string(impl_->value(k));
    node.depth = impl_->depths[k];
    node.type = impl_->types[k];
    return node;
}

int JsonDocument::allNodes(std::vector<JsonNode>& out) const {
    out.clear();
    out.reserve(impl_->size());
    for (std::size_t k = 0; k < impl_->size(); ++k) {
        out.push_back(nodeAt(static_cast<int>(k + 1)));
    }
    return static_cast<int>(out.size());
}

std::string_view JsonDocument::getValueView(std::string_view path, int* type, int* position) const {
    // find goes through the cached walk, which also updates the mutable query cache, hence a const
    // call that changes Impl.
    const std::size_t found = impl_->find(path);
    if (type) {
        *type = found ? impl_->types[found - 1] : 0;
    }
    if (position) {
        *position = static_cast<int>(found);
    }
    return found ? impl_->value(found - 1) : std::string_view{};
}

std::string JsonDocument::getValue(std::string_view path, int* type, int* position,
                                   bool decode) const {
    int foundType = 0;
    const std::string_view raw = getValueView(path, &foundType, position);
    if (type) {
        *type = foundType;
    }
    if (!decode) {
        return std::string(raw);
    }
    // The root's type stays 0 until it closes, so an empty path cuts the count without looking at
    // the type: "{ 3 }" gives 3.
    if (path.empty()) {
        return std::string(cutBrackets(raw));
    }
    switch (foundType) {
    case jsonString:
        return json::decodeStringValue(raw);
    case jsonBoolean: {
        // Case-insensitive, as bareType accepted it: "True" gives 1, "FALSE" gives 0.
        const bool isTrue = raw.size() == 4 && (raw[0] | 0x20) == 't' && (raw[1] | 0x20) == 'r' &&
                            (raw[2] | 0x20) == 'u' && (raw[3] | 0x20) == 'e';
        return isTrue ? "1" : "0";
    }
    case jsonObject:
    case jsonArray:
        return std::string(cutBrackets(raw));
    case jsonNull:
        return {};
    default:
        // Numbers, bare text and a missing node (type 0, empty) come back unchanged.
        return std::string(raw);
    }
}

int JsonDocument::memberCount(std::string_view path) const {
    int type = 0;
    const std::string_view raw = getValueView(path, &type);
    // A container still open reads 0: a member's type is set only when it closes, and an object in
    // an array starts as "{ 0 }". from_chars leaves count at 0 when no digits can be read.
    if (type != jsonObject && type != jsonArray) {
        return 0;
    }
    const std::string_view digits = cutBrackets(raw);
    int count = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), count);
    return count;
}

bool JsonDocument::parse(std::string_view text) {
    return parseBytes(text);
}

bool JsonDocument::parseBytes(std::string_view bytes) {
    reset();
    feed(bytes);
    // True only when a node beyond the root was read: "{}", "[]" and text without '{' or '[' all
    // give false.
    return impl_->size() > 1;
}

int JsonDocument::feed(std::string_view bytes) {
    impl_->feed(bytes);
    // Every byte is consumed; the count is clamped to the int range.
    return static_cast<int>(std::min<std::size_t>(bytes.size(), std::numeric_limits<int>::max()));
}

void JsonDocument::feedText(std::string_view text) {
    feed(text);
}

void JsonDocument::reset() {
    impl_->reset();
}

std::string JsonDocument::getValueExact(std::string_view path, int* type, int* position) const {
    const std::size_t found = impl_->findByChain(path);
    if (type) {
        *type = found ? impl_->types[found - 1] : 0;
    }
    if (position) {
        *position = static_cast<int>(found);
    }
    return found ? std::string(impl_->value(found - 1)) : std::string();
}

std::size_t JsonDocument::memoryBytes() const {
    const Impl& d = *impl_;
    // Builds the index first if it is stale, so its size is counted; types holds one byte per node
    // and needs no size factor.
    d.pathIndex();
    return d.names.capacity() * sizeof(std::uint32_t) + d.depths.capacity() * sizeof(std::int32_t) +
           d.types.capacity() + d.valueOffsets.capacity() * sizeof(std::uint32_t) +
           d.valueLengths.capacity() * sizeof(std::uint32_t) + d.arena.capacity() +
           d.nameTable.memoryBytes() + d.elementNameIds.capacity() * sizeof(std::uint32_t) +
           d.index.memoryBytes();
}

} // namespace pricewren
