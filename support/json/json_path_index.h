#pragma once
// Answers "the first node in document order whose chain of ancestor names equals these parts"
// in time proportional to the number of parts instead of the number of nodes.
//
// The chain of a node is the one the linear walk sees: a node of level d (its depth less one)
// replaces the level-d entry of a stack of names and drops every deeper entry; its chain is the
// stack's entries 1..d, and it has none when one of the entries 1..d-1 is missing (the depth
// jumped by more than one, as in cut-off input). Nodes of level 0 and below leave the stack
// alone. Every distinct chain becomes a trie node, named by the position of the first node
// that has it, kept in one open-addressing table keyed by (parent trie node, name id).

#include <cstdint>
#include <span>
#include <vector>

namespace pricewren::json {

class PathIndex {
public:
    // depths[p] and names[p] describe position p + 1; position 1 (the root) takes no part.
    // `names` must stay valid and unchanged while the index is used.
    void build(std::span<const std::int32_t> depths, std::span<const std::uint32_t> names);
    void clear();
    // Position of the first node whose chain equals the name ids, 0 when there is none.
    std::uint32_t find(std::span<const std::uint32_t> nameIds) const;
    std::size_t memoryBytes() const;

private:
    std::uint32_t lookup(std::uint32_t parent, std::uint32_t name) const;

    std::vector<std::uint32_t> chainParent_; // per position: trie parent (0 for the top level)
    std::span<const std::uint32_t> names_;   // per position - 1: name id
    std::vector<std::uint32_t> slots_;       // trie node positions, 0 for an empty slot
    std::uint64_t mask_ = 0;
    int shift_ = 64;
};

} // namespace pricewren::json
