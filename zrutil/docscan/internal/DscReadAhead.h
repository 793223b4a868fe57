// DscReadAhead: reads the windows of a DSC scan on a thread of its own, ahead of the scanner, so
// that copying the file's bytes and scanning them overlap. It guesses the window the scanner
// will want next the way the scanner moves: on past the window, or, when the window declares
// binary data ("%%BeginData:" with a byte count, "%%BeginBinary:"), on past that data, which is
// then never read. A wrong guess costs one wait for the window actually asked for.
//
//   DscReadAhead ahead(fd, 32768);
//   ahead.restart(0, fileSize);
//   const char* data; int64_t start; int bytes;
//   while (ahead.take(want, data, start, bytes)) { ... scan; want = where the scan goes next ... }
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace zr::detail {

/// One scan's reader thread. Not thread-safe itself: one scanner calls it. The descriptor must
/// stay open while it lives; it reads with pread only, so the scanner may read the same
/// descriptor meanwhile.
class DscReadAhead {
 public:
  /// Windows held at once: the one the scanner works on and those read ahead of it.
  static constexpr int kSlots = 4;
  /// Blocks of this size are what windows start on (absolute file offsets).
  static constexpr int kBlockSize = 4096;

  /// Starts the thread, idle until restart. Throws std::system_error when no thread can be made.
  DscReadAhead(int fd, int windowSize);
  /// Stops the thread (a read under way finishes first).
  ~DscReadAhead();
  DscReadAhead(const DscReadAhead&) = delete;
  DscReadAhead& operator=(const DscReadAhead&) = delete;

  /// Drops every window read so far and reads on from `from` (a block start; negative: nothing
  /// until the next take), never past `end`.
  void restart(int64_t from, int64_t end);

  /// The window that holds absolute offset `offset` (a block start), read ahead or read now:
  /// `data` and `bytes` (at most the window size), starting at `start` (<= `offset`). Valid until
  /// the next call. False when nothing can be read there (the end, or a read error).
  bool take(int64_t offset, const char*& data, int64_t& start, int& bytes);

 private:
  enum class State { free, filling, ready, held };
  struct Slot {
    std::unique_ptr<char[]> data;
    State state = State::free;
    int64_t start = 0;
    int want = 0;
    int bytes = 0;
    uint64_t order = 0;       // fills are numbered in the order they began
    uint64_t generation = 0;  // restart() makes every earlier fill stale
  };

  void run();
  // Where the scan goes after the window `data` of `bytes` at `start`: past the window, or past
  // the binary data it declares; -1 when that is at or beyond the end.
  int64_t nextWindow(const char* data, int bytes, int64_t start, int64_t end) const;
  void freeAllBut(const Slot* keep);

  const int fd_;
  const int windowSize_;
  Slot slots_[kSlots];
  std::mutex mutex_;
  std::condition_variable readerWake_;
  std::condition_variable scannerWake_;
  int64_t next_ = -1;  // where the reader reads next; -1: nowhere
  int64_t end_ = 0;
  uint64_t generation_ = 0;
  uint64_t fills_ = 0;
  bool stop_ = false;
  bool readerWaiting_ = false;   // the reader sleeps on readerWake_
  bool scannerWaiting_ = false;  // the scanner sleeps on scannerWake_
  // Windows made ready (or dropped) so far: the scanner waits for it to change, spinning for a
  // while before it sleeps.
  std::atomic<uint64_t> published_{0};
  static constexpr int kSpins = 20000;
  std::thread thread_;  // last: started when everything above exists
};

}  // namespace zr::detail
