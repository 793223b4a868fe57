// KXProcess: starts a program with quoted parameters, a working directory and a priority class,
// then waits for it, tests it or kills it.
//
//   KXProcess p(AFilePath(u"/usr/bin/lpr"));
//   p.AddParameter(u"job 1.ps");                      // one argument, blank and all
//   int code;  if (p.Start(KXProcess::ePriorityNormal) && p.Wait(&code)) ...
#pragma once
/// \file
/// \ingroup layer_runtime

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "zrutil/archive/AFilePath.h"
#include "zrutil/core/AString.h"
#include "zrutil/platform/base/ZRExport.h"
#include "zrutil/platform/win/WinTypes.h"

namespace zr::platform {
class ChildProcess;
}

/// The program is started with posix_spawn, never through a shell: its arguments are exactly
/// the parameters given, one each, blanks and quotes kept; argv[0] is the program's full path.
/// The command line text (`GetCommandLine`) is kept for logs and checks only. The child gets
/// only descriptors 0, 1 and 2 of ours, no blocked signal and every signal at its default.
///
/// Priority classes are nice values: idle 19, normal 0, high -10 (any other value: normal).
/// A value below the caller's needs privileges (CAP_SYS_NICE or RLIMIT_NICE); without them the
/// child gets normal priority (nice 0), or the caller's own value when even that is below it.
///
/// Exit codes: the status the program exited with; 0 when Kill ended it; 128 + the signal's
/// number when a signal killed it otherwise; kUnknownExitCode when its status was taken by
/// someone else (a host's waitpid(-1), or SIGCHLD set to be ignored).
///
/// The child stays a zombie while any KXProcess of it exists, so its exit code can be read at
/// any time. Destroying the last one before the child ends neither kills it nor leaves a
/// zombie: a detached waiter thread reaps it when it ends. Each copy owns its own handle (a
/// duplicate of the pidfd), so copies may live and die in any order. One object is for one
/// thread at a time; copies may be used from different threads.
/// \ingroup layer_runtime
class ZR_API KXProcess {
 public:
  /// Priority classes for Start: nice 19, 0 and -10 (see the class comment).
  enum EProcessPriority { ePriorityIdle = 0, ePriorityNormal = 1, ePriorityHigh = 2 };
  /// The longest command line Start accepts, in UTF-16 units.
  static constexpr int kMaxCommandLine = 32767;
  /// The exit code of a process whose status was taken by someone else.
  static constexpr int kUnknownExitCode = -1;
  /// Wait's time limit meaning none (INFINITE).
  static constexpr unsigned kInfinite = 0xFFFFFFFFu;

  /// A process to start: the program's path, no parameters, the caller's working directory,
  /// output not captured. Nothing is checked or started yet.
  KXProcess(const AFilePath& program);
  /// The same program, parameters and settings, and the same child (if started) through a
  /// handle of its own.
  KXProcess(const KXProcess& other);
  /// Lets go of this object's own child handle, then copies as the copy constructor.
  KXProcess& operator=(const KXProcess& other);
  /// Closes this object's handle; see the class comment for the child.
  ~KXProcess();

  /// Appends a double quote, `parameter`, a double quote and a blank to the command line, and
  /// `parameter` as one argument.
  void AddParameter(const AString& parameter);
  /// The folder the program starts in; empty (the default) means the caller's current one.
  void SetWorkingDirectory(const AFilePath& folder);
  /// With `capture` non-zero, the programs Start starts write their standard output into a
  /// pipe that ReadOutput reads; else (the default) they share ours.
  void SetCaptureOutput(int capture) { m_captureOutput = capture != 0; }

  /// Starts the program; non-zero on success. 0 when the program is missing or cannot be
  /// run (no execute permission, a folder), the working directory cannot be entered, the
  /// command line is longer than kMaxCommandLine or a text holds a NUL character, or the
  /// process's limits allow no new process; nothing is left behind then. A started object that
  /// is started again lets go of its previous process first.
  int Start(EProcessPriority priority);

  /// 1 from a successful Start (0 also in the rare case where a process that reaps its
  /// children itself took the child before it could be tracked).
  int IsValid() const;
  /// 1 while the process runs.
  int IsAlive() const;
  /// 1 when the process ended within `timeoutMs` (kInfinite: no limit), with its exit code in
  /// `*exitCode` when `exitCode` is not null; 0 on time-out or when not valid (`*exitCode`
  /// then unchanged).
  int Wait(unsigned int timeoutMs, int* exitCode);
  /// The same without time limit.
  int Wait(int* exitCode);
  /// Sends the process SIGKILL (its exit code is then 0). 1 when sent; 0 when not valid or the
  /// process has been reaped.
  int Kill();
  /// Reads the captured standard output of the started program, once: appends to `out` what
  /// it writes until it closes its output, `maxBytes` have been read or `timeoutMs` have passed
  /// (kInfinite: no limit); then the pipe is closed. 1 when the end of the output was reached;
  /// 0 on a limit, without a captured output, or when not started.
  int ReadOutput(std::string& out, size_t maxBytes, unsigned int timeoutMs);

  /// The command line: a double quote, the program's full path, a double quote and a blank,
  /// then the parameter text as AddParameter built it.
  AString GetCommandLine() const;
  /// The process id, 0 before a successful Start.
  DWORD GetProcessId() const;
  /// This object's pidfd, -1 when not valid.
  int GetProcessHandle() const { return m_handle; }

 private:
  void Release();

  AFilePath m_program;
  AFilePath m_workingDirectory;
  AString m_parameterText;
  std::vector<AString> m_parameters;
  std::shared_ptr<zr::platform::ChildProcess> m_child;
  int m_handle = -1;
  bool m_captureOutput = false;
};
