#pragma once
// Answers "the first node in document order whose chain of ancestor names equals these parts"
// in time proportional to the number of parts instead of the number of nodes.
//
// The chain of a node is the one the linear walk sees: a node of level d (its depth less one)
// replaces the level-d entry of a stack of names and drops every deeper entry; its chain is the
// stack's entries 1..d, and it has none when one of the entries 1..d-1 is missing (the depth
// jumped by more than one, as in cut-off input). Nodes of level 0 and below leave the stack
// alone. Every distinct chain becomes a trie node, named by the position of the first node
// that has it.
//
// Trie edges (parent trie node, name id) -> child live in two tables. The first few children
// of a parent go to a "near" table at a slot that grows with the parent's position, so that
// the children of nearby nodes share cache lines and a document read in order touches memory
// in order. Once a parent has many children (a long array), the rest go to an ordinary hash
// table, which keeps probe runs in the near table short.

#include <cstdint>
#include <span>
#include <vector>

namespace pricewren::json {

class PathIndex {
public:
    // depths[p] and names[p] describe position p + 1; position 1 (the root) takes no part.
    void build(std::span<const std::int32_t> depths, std::span<const std::uint32_t> names);
    void clear();
    // The trie node below `parent` (0 for the top level) with that name id; 0 when none.
    std::uint32_t child(std::uint32_t parent, std::uint32_t name) const;
    std::size_t memoryBytes() const;

private:
    struct Slot {
        std::uint32_t parent;
        std::uint32_t name;
        std::uint32_t position; // 0 for an empty slot
    };

    void add(std::uint32_t parent, std::uint32_t name, std::uint32_t position);
    std::size_t nearStart(std::uint32_t parent, std::uint32_t name) const;
    void growFar();

    std::vector<Slot> near_;
    std::vector<Slot> far_;            // power-of-two size, at most half full
    std::vector<std::uint8_t> fanout_; // children per trie node, saturating
    std::size_t farCount_ = 0;
};

} // namespace pricewren::json
