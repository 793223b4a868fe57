// DscReadAhead: the reader thread, its slots, the guess of the next window, and the hand-over
// of a window to the scanner.
#include "zrutil/docscan/internal/DscReadAhead.h"

#include <algorithm>
#include <string_view>

#include "zrutil/docscan/internal/DscSearch.h"
#include "zrutil/platform/os/PosixFile.h"

using zr::platform::PosixFile;

namespace zr::detail {

DscReadAhead::DscReadAhead(int fd, int windowSize) : fd_(fd), windowSize_(windowSize) {
  for (Slot& slot : slots_) slot.data = std::make_unique<char[]>(static_cast<size_t>(windowSize));
  thread_ = std::thread([this] { run(); });
}

DscReadAhead::~DscReadAhead() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  readerWake_.notify_one();
  thread_.join();
}

void DscReadAhead::freeAllBut(const Slot* keep) {
  for (Slot& slot : slots_) {
    // A slot being filled is the reader's until it is done; it finds itself stale then.
    if (&slot != keep && slot.state != State::filling) slot.state = State::free;
  }
}

void DscReadAhead::restart(int64_t from, int64_t end) {
  {
    std::lock_guard lock(mutex_);
    ++generation_;
    freeAllBut(nullptr);
    next_ = from;
    end_ = end;
  }
  readerWake_.notify_one();
}

bool DscReadAhead::take(int64_t offset, const char*& data, int64_t& start, int& bytes) {
  std::unique_lock lock(mutex_);
  for (;;) {
    Slot* found = nullptr;
    bool coming = false;
    for (Slot& slot : slots_) {
      if (slot.generation != generation_) continue;
      if (slot.state == State::ready && slot.start == offset && slot.bytes == 0) {
        slot.state = State::free;  // nothing could be read there: the scan ends
        return false;
      }
      if (slot.state == State::ready || slot.state == State::held) {
        if (offset >= slot.start && offset < slot.start + slot.bytes) found = &slot;
      } else if (slot.state == State::filling) {
        if (offset >= slot.start && offset < slot.start + slot.want) coming = true;
      }
    }
    if (found) {
      // Windows read before this one are behind the scan now; those after it stay.
      for (Slot& slot : slots_) {
        if (&slot != found && (slot.state == State::held ||
                               (slot.state == State::ready && slot.order < found->order))) {
          slot.state = State::free;
        }
      }
      found->state = State::held;
      data = found->data.get();
      start = found->start;
      bytes = found->bytes;
      const bool wake = readerWaiting_;
      lock.unlock();
      if (wake) readerWake_.notify_one();  // a slot has come free
      return true;
    }
    if (!coming) {
      // Not read nor being read: the guess was wrong. Everything ahead is dropped, and the
      // reader goes on from here.
      const bool atEnd = offset >= end_;
      ++generation_;
      freeAllBut(nullptr);
      next_ = atEnd ? -1 : offset;
      if (atEnd) return false;
      readerWake_.notify_one();
    }
    // The window comes in a few microseconds as a rule: waiting for it on the processor is
    // cheaper than going to sleep and being woken (two switches of thread for every window).
    const uint64_t seen = published_.load(std::memory_order_relaxed);
    lock.unlock();
    for (int spin = 0; spin < kSpins && published_.load(std::memory_order_acquire) == seen;
         ++spin) {
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
    lock.lock();
    if (published_.load(std::memory_order_relaxed) == seen) {
      scannerWaiting_ = true;
      scannerWake_.wait(lock);
      scannerWaiting_ = false;
    }
  }
}

void DscReadAhead::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    Slot* slot = nullptr;
    readerWaiting_ = true;
    readerWake_.wait(lock, [&] {
      if (stop_) return true;
      if (next_ < 0 || next_ >= end_) return false;
      for (Slot& s : slots_) {
        if (s.state == State::free) {
          slot = &s;
          return true;
        }
      }
      return false;
    });
    readerWaiting_ = false;
    if (stop_) return;
    slot->state = State::filling;
    slot->start = next_;
    slot->want = static_cast<int>(std::min<int64_t>(windowSize_, end_ - next_));
    slot->order = ++fills_;
    slot->generation = generation_;
    const int64_t end = end_;
    // Until the guess below is made, nothing more is read.
    next_ = -1;
    lock.unlock();

    size_t got = 0;
    // A read error ends the data where it happened, as the end of the file would.
    (void)PosixFile::readFullyAt(fd_, slot->start, slot->data.get(),
                                 static_cast<size_t>(slot->want), got);
    const int bytes = static_cast<int>(got);
    const int64_t after = bytes == slot->want
                              ? nextWindow(slot->data.get(), bytes, slot->start, end)
                              : -1;  // the file ended early

    lock.lock();
    if (slot->generation != generation_) {
      slot->state = State::free;  // restarted meanwhile: nobody wants it
    } else {
      slot->bytes = bytes;
      slot->state = State::ready;
      next_ = after;
    }
    published_.fetch_add(1, std::memory_order_release);
    if (scannerWaiting_) scannerWake_.notify_one();
  }
}

int64_t DscReadAhead::nextWindow(const char* data, int bytes, int64_t start, int64_t end) const {
  // The byte before the window is not known: a line that begins the window is not looked at. A
  // data comment missed so costs one wait when the scanner asks for the window past the data.
  int i = 0;
  char before = 'x';
  for (;;) {
    i = dataCommentCandidate(data, i, bytes, before);
    if (i >= bytes) break;
    const int stop = lineEnd(data, i, bytes);
    if (stop >= bytes) break;  // the line goes on in the next window
    int64_t count = 0;
    if (!skippedDataBytes(std::string_view(data + i, static_cast<size_t>(stop - i)), count)) {
      before = data[stop];
      i = stop;
      continue;
    }
    // The scan goes on one byte past the comment's line end, plus the count.
    const int64_t target = start + stop + 1 + count;
    if (target >= end) return -1;
    if (target >= start + bytes) return target - target % kBlockSize;
    i = static_cast<int>(target - start);
    before = data[i - 1];
  }
  const int64_t after = start + bytes;
  return after >= end ? -1 : after;
}

}  // namespace zr::detail
