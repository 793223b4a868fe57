// AFileMonitor: watches files for changes by polling their status on a worker thread once a
// second, and tells an owner window about each changed file with message 2258 (the full path
// as a 0-terminated char16_t string in the first parameter, 0 in the second). Hosts use it to
// notice that a file they show was rewritten by another program; a subclass overrides
// NotifyFileChanged to be told directly.
//
//   AFileMonitor monitor(ownerWindow);     // a null owner: changes are detected, nobody told
//   monitor.AddFilePath(u"/srv/jobs/job.prn");
//   monitor.Start();  ...  monitor.Stop();
#pragma once
/// \file
/// \ingroup layer_host

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "zrutil/core/AString.h"
#include "zrutil/platform/base/ZRExport.h"
#include "zrutil/platform/seams/WindowMessages.h"
#include "zrutil/platform/win/CFileStatus.h"
#include "zrutil/platform/win/CString.h"
#include "zrutil/platform/win/CTimeSpan.h"
#include "zrutil/platform/win/WinTypes.h"

/// The owner is the framework's window (CWnd, defined by the window layer; here an opaque
/// handle). The message goes through zr::platform::WindowMessages: without an installed handler
/// or with a null owner, changes are detected and stored but nothing is sent.
///
/// Threads: the host's threads add, remove, start and stop; the worker polls. The watched list
/// is guarded by a mutex that is never held while a change is reported: NotifyFileChanged runs
/// on the polling thread with no lock of the monitor held, so it (or the window it tells) may
/// add, remove or test again, and the window thread may delete or stop the monitor while a
/// report waits for it. The default NotifyFileChanged waits for the window only until Stop or
/// the destructor: a report still waiting then is dropped (its window never touched) and
/// reported again after a later Start. An override of NotifyFileChanged must call Stop() in its
/// class's destructor, so that the worker no longer calls it while the object is taken apart,
/// and must not itself wait for a thread that may be stopping the monitor.
/// \ingroup layer_host
class ZR_API AFileMonitor {
 public:
  /// Window message sent for a changed file.
  static constexpr unsigned st_nFileChangedMsgID = 2258;
  /// Quiet time, after a modification, before a change of time alone counts.
  static constexpr int st_nFileUpdateDelayInSeconds = 1;
  /// The same delay as a time span.
  static constexpr CTimeSpan st_FileUpdateDelayTimeSpan{st_nFileUpdateDelayInSeconds};
  /// Polling period of the worker.
  static constexpr unsigned st_nScanPeriodInMilliseconds = 1000;

  /// An empty monitor, not running, that tells `owner` of changes (may be null). The owner is
  /// remembered by its window handle as well: once that window is gone, no notice reaches
  /// another window made at the same address.
  explicit AFileMonitor(CWnd* owner);
  /// Stop(), then waits for any worker that outlasted Stop's wait before releasing the list.
  virtual ~AFileMonitor();
  AFileMonitor(const AFileMonitor&) = delete;
  AFileMonitor& operator=(const AFileMonitor&) = delete;

  /// Watches `path`, taking its current status as the baseline (all zero when the file does
  /// not exist or the path has 260 or more characters). A path added twice is watched twice.
  /// Returns 1.
  int AddFilePath(const AString& path);
  /// Stops watching every entry of `path`'s full name. 1 when one was removed, else 0.
  int RemoveFilePath(const AString& path);
  /// Starts the worker (1 also when it runs already); 0 when no thread could be made.
  int Start();
  /// Asks the worker to end and waits up to 1000 ms for it; returns 1 (also when it was not
  /// running, or it is still running after the wait: it ends at its next wait, and the
  /// destructor waits for it). A report of the worker still waiting for the window is dropped.
  int Stop();
  /// One polling pass: each entry whose file changed (IsFileChanged) gets the new status, and
  /// NotifyFileChanged is called with it after the list has been read (no lock held). Callable
  /// by the host too.
  void TestForChanges();
  /// 1 when the modification times differ and the new one lies more than a second before now,
  /// or else when the sizes differ; else 0.
  static int IsFileChanged(const CFileStatus& oldStatus, const CFileStatus& newStatus);
  /// The same at the time `now` (seconds since 1970).
  static int IsFileChanged(const CFileStatus& oldStatus, const CFileStatus& newStatus,
                           long long now);

  /// Sends st_nFileChangedMsgID to the owner with a copy of newStatus.m_szFullName and returns
  /// when the window has handled it (the name is valid only during that call), or when the
  /// monitor stops first (the report is then dropped if the window had not started on it).
  virtual void NotifyFileChanged(const CFileStatus& newStatus);

  /// The completion routine of a change notice sent without waiting: a host that sends
  /// st_nFileChangedMsgID itself with a copy of the name made with `new CString(...)` names this
  /// routine, which deletes that copy once the window has handled the message. For any other
  /// message, or null `data`, it does nothing; `window` and `result` are not used.
  static void SendAsyncProc(HWND window, UINT message, ULONG_PTR data, LRESULT result);

 private:
  struct Entry {
    std::u16string key;  ///< the full name, or the path as given when it has none
    CFileStatus status;
    unsigned long long id = 0;       ///< never reused within the monitor
    unsigned long long changes = 0;  ///< times `status` was replaced by a pass
  };
  struct Worker {
    std::thread thread;
    std::stop_source stop;  ///< requested by Stop and the destructor; ends waits for the window
    bool done = false;
  };
  static std::u16string keyOf(const AString& path, CFileStatus& status);
  void testForChanges(const std::stop_token& stop);
  std::stop_token reportStop() const;
  void run(Worker* worker);
  void reapFinishedWorkers();

  CWnd* m_pOwner;
  /// The owner's window handle when the monitor was made (or at the first notice, when it had
  /// none then); 0 while unknown.
  std::atomic<uintptr_t> m_ownerHandle{0};
  std::mutex m_listMutex;
  std::list<Entry> m_entries;
  unsigned long long m_nextId = 1;
  /// Ends the waits of reports from passes on the host's threads (the destructor requests it).
  std::stop_source m_hostStop;

  std::mutex m_workerMutex;
  std::condition_variable m_workerCv;
  Worker* m_current = nullptr;                     ///< the running worker, or null
  std::vector<std::unique_ptr<Worker>> m_workers;  ///< every worker not yet joined
};
