// Test helpers over the platform layer's fault seam: the list of every way an operation's file
// calls can fail (each open, write, sync or rename it makes, with each error), and a guard that
// arms one of them for a scope.
//
//   for (const Fault& f : faultSteps([&] { save(); }, {FaultOperation::write})) {
//     restore();
//     { ArmedFault armed(f); EXPECT_FALSE(save()) << f; }
//   }
#pragma once

#include <cerrno>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <vector>

#include "zrutil/platform/os/internal/FaultInjection.h"

using zr::detail::FaultInjection;
using zr::detail::FaultOperation;

/// One injected failure: call `n` of `op` fails with `error`.
struct Fault {
  FaultOperation op;
  int n;
  int error;
};

inline std::ostream& operator<<(std::ostream& out, const Fault& f) {
  static const char* const names[] = {"open", "write", "sync", "rename"};
  return out << names[static_cast<int>(f.op)] << " #" << f.n << " fails with "
             << std::strerror(f.error);
}

/// Runs `once` while counting the guarded calls, then lists a fault for every call of each of
/// `ops` it made, with each of `errors`.
inline std::vector<Fault> faultSteps(const std::function<void()>& once,
                                     std::initializer_list<FaultOperation> ops,
                                     std::initializer_list<int> errors = {ENOSPC, EIO, EACCES}) {
  FaultInjection::count();
  once();
  std::vector<Fault> steps;
  for (FaultOperation op : ops) {
    const int calls = FaultInjection::calls(op);
    for (int n = 1; n <= calls; ++n) {
      for (int error : errors) steps.push_back(Fault{op, n, error});
    }
  }
  FaultInjection::disarm();
  return steps;
}

/// Arms `fault` for its lifetime.
class ArmedFault {
 public:
  explicit ArmedFault(const Fault& fault) { FaultInjection::arm(fault.op, fault.n, fault.error); }
  ~ArmedFault() { FaultInjection::disarm(); }
  ArmedFault(const ArmedFault&) = delete;
  ArmedFault& operator=(const ArmedFault&) = delete;
};
