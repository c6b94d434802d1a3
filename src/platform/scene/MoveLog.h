#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Engine {

class Node;

/// A list of the watched nodes whose world placement changed (Node::PlacementVersion grew): their
/// own position, rotation, scale or parent, or an ancestor's. A cache of many nodes' places that
/// reads the list finds what moved without looking at every node it keeps. A context holds a few
/// (Context::OpenMoveLog); a node is watched by a log through Node::WatchMoves.
///
/// A node can be named more than once, and as long as it is watched, whether or not it moved since
/// the reader last looked: the reader compares placement counts. The list is complete only while
/// no watched node was destroyed (its name in the list could dangle) and no more moves came than
/// the limit; after either it stays empty until Restart, and the reader must look at every node.
class MoveLog {
public:
    MoveLog() = default;
    MoveLog(const MoveLog&) = delete;
    MoveLog& operator=(const MoveLog&) = delete;

    const std::vector<Node*>& Moved() const { return moved; }
    bool Complete() const { return !lost; }
    /// Empties the list once its reader has read it; moves lost stay lost.
    void Clear() { moved.clear(); }
    /// Empties the list and keeps it again, at most `limit` moves: the reader has just read every
    /// node it watches.
    void Restart(std::size_t limit) {
        moved.clear();
        movesLimit = limit;
        lost = false;
    }

private:
    friend class Context;
    friend class Node;

    void Note(Node& node) {
        if (lost) {
            return;
        }
        if (moved.size() >= movesLimit) {
            Lose();
            return;
        }
        moved.push_back(&node);
    }
    void Lose() {
        lost = true;
        moved.clear();
    }

    std::vector<Node*> moved;
    std::size_t movesLimit = 0;
    bool lost = true;
    std::uint8_t bit = 0;  // the node's watcher bit of this log
};

}  // namespace Engine
