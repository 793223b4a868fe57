// ABlockPool<Node>: the node allocator of the linked lists and hash maps.
//
// Nodes are carved from blocks of `blockSize` nodes; each new block is linked into a chain and
// its nodes are pushed onto the free list from the last to the first, so the block's first node
// is handed out first. The free list runs through each node's `next` member. Nothing is freed
// until releaseAll(), which frees every block at once (the containers call it when they become
// empty, so an emptied container holds no memory).
//
//   struct Node { Node* next; Node* prev; void* data; };
//   zr::detail::ABlockPool<Node> pool(10);
//   Node* n = pool.take();  ...  pool.give(n);  ...  pool.releaseAll();
#pragma once

#include <cstddef>
#include <cstdlib>
#include <limits>
#include <new>
#include <type_traits>

namespace zr::detail {

template <class Node>
class ABlockPool {
  static_assert(std::is_trivially_destructible_v<Node> && std::is_trivially_copyable_v<Node>,
                "pool nodes are plain records");

 public:
  /// `blockSize` nodes per block; values below 1 count as 1.
  explicit ABlockPool(int blockSize = 10) : blockSize_(blockSize < 1 ? 1 : blockSize) {}
  ~ABlockPool() { releaseAll(); }
  ABlockPool(const ABlockPool&) = delete;
  ABlockPool& operator=(const ABlockPool&) = delete;

  /// A node from the free list; a recycled node keeps its old field values, so the caller sets
  /// every field. Allocates a new block when the free list is empty (std::bad_alloc on failure).
  Node* take() {
    if (free_ == nullptr) grow();
    Node* node = free_;
    free_ = node->next;
    return node;
  }

  /// Returns a node to the free list.
  void give(Node* node) {
    node->next = free_;
    free_ = node;
  }

  /// Frees every block and empties the free list. Nodes handed out before are invalid after.
  void releaseAll() {
    while (blocks_ != nullptr) {
      Block* prev = blocks_->prev;
      std::free(blocks_);
      blocks_ = prev;
    }
    free_ = nullptr;
    blockCount_ = 0;
  }

  int blockSize() const { return blockSize_; }
  /// Makes blocks allocated from now on hold `blockSize` nodes (values below 1 count as 1).
  /// Blocks already allocated keep their size; releaseAll frees them all the same.
  void setBlockSize(int blockSize) { blockSize_ = blockSize < 1 ? 1 : blockSize; }
  /// Number of blocks currently allocated.
  int blockCount() const { return blockCount_; }
  /// True when a node has not been handed out since the last releaseAll (for tests).
  bool isEmpty() const { return blocks_ == nullptr; }

 private:
  struct Block {
    Block* prev;  // the block allocated before this one
  };
  // Nodes start after the block header, aligned for Node.
  static constexpr size_t kNodesOffset =
      (sizeof(Block) + alignof(Node) - 1) / alignof(Node) * alignof(Node);

  void grow() {
    const size_t count = static_cast<size_t>(blockSize_);
    if (count > (std::numeric_limits<size_t>::max() - kNodesOffset) / sizeof(Node)) {
      throw std::bad_alloc();
    }
    void* memory = std::malloc(kNodesOffset + count * sizeof(Node));
    if (memory == nullptr) throw std::bad_alloc();
    Block* block = static_cast<Block*>(memory);
    block->prev = blocks_;
    blocks_ = block;
    ++blockCount_;
    Node* nodes = reinterpret_cast<Node*>(static_cast<char*>(memory) + kNodesOffset);
    for (size_t i = count; i-- > 0;) {
      give(new (&nodes[i]) Node());
    }
  }

  int blockSize_;
  int blockCount_ = 0;
  Block* blocks_ = nullptr;
  Node* free_ = nullptr;
};

}  // namespace zr::detail
