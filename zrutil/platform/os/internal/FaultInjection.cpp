// FaultInjection: the armed state behind one flag, so that disarmed calls only read the flag.
#include "zrutil/platform/os/internal/FaultInjection.h"

#include <mutex>

namespace zr::detail {

namespace {

constexpr int kOperations = 4;

struct State {
  std::mutex mutex;
  // One count per FaultOperation, indexed by its enum value, so kOperations must equal the enum's
  // four members.
  int calls[kOperations] = {};
  bool armed = false;  // else only counting
  FaultOperation op = FaultOperation::open;
  int n = 0;
  int error = 0;
  bool sticky = false;
};

State& state() {
  static State* const s = new State;  // never destroyed: file calls may run at exit
  return *s;
}

void restart(State& s) {
  for (int& c : s.calls) c = 0;
}

}  // namespace

std::atomic<bool> FaultInjection::active_{false};

void FaultInjection::arm(FaultOperation op, int n, int error, bool sticky) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  // Clearing the counts makes `n` count from this call on.
  restart(s);
  s.armed = true;
  s.op = op;
  s.n = n;
  s.error = error;
  s.sticky = sticky;
  active_.store(true, std::memory_order_relaxed);
}

void FaultInjection::count() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  restart(s);
  s.armed = false;
  // Active but not armed: checkArmed counts each call and never fails one.
  active_.store(true, std::memory_order_relaxed);
}

int FaultInjection::calls(FaultOperation op) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.calls[static_cast<int>(op)];
}

void FaultInjection::disarm() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  // The counts are kept, so calls() still reports them after disarming.
  active_.store(false, std::memory_order_relaxed);
  s.armed = false;
}

int FaultInjection::checkArmed(FaultOperation op) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  // Read again under the lock, since check read it without one; a disarm in between leaves the
  // call uncounted.
  if (!active_.load(std::memory_order_relaxed)) return 0;
  const int call = ++s.calls[static_cast<int>(op)];
  if (!s.armed || op != s.op) return 0;
  // With arm(write, 2, ENOSPC), the first write gets 0 and the second ENOSPC; the third gets 0, or
  // ENOSPC when sticky.
  return call == s.n || (s.sticky && call > s.n) ? s.error : 0;
}

}  // namespace zr::detail
