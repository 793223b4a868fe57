// The polling file monitor.
#include "zrutil/host/AFileMonitor.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "zrutil/archive/AFile.h"
#include "zrutil/platform/os/CalendarTime.h"

namespace {

// The polling passes running on this thread, innermost first, each with the stop token that
// ends its reports' waits (a report may run another monitor's pass).
struct PassScope {
  PassScope(const AFileMonitor* monitor, const std::stop_token& stop)
      : monitor(monitor), stop(stop), outer(current) {
    current = this;
  }
  ~PassScope() { current = outer; }
  PassScope(const PassScope&) = delete;
  PassScope& operator=(const PassScope&) = delete;

  const AFileMonitor* monitor;
  const std::stop_token& stop;
  PassScope* outer;
  static thread_local PassScope* current;
};

thread_local PassScope* PassScope::current = nullptr;

}  // namespace

AFileMonitor::AFileMonitor(CWnd* owner)
    : m_pOwner(owner), m_ownerHandle(zr::platform::WindowMessages::handleOf(owner)) {}

AFileMonitor::~AFileMonitor() {
  Stop();
  m_hostStop.request_stop();
  std::vector<std::unique_ptr<Worker>> workers;
  {
    std::lock_guard<std::mutex> lock(m_workerMutex);
    workers.swap(m_workers);
  }
  for (auto& w : workers) {
    if (w->thread.joinable()) w->thread.join();
  }
}

// Each status read starts from all zero; the key is the full name the status gives, or the
// path as given when it gives none (a path too long for the status record).
std::u16string AFileMonitor::keyOf(const AString& path, CFileStatus& status) {
  status = CFileStatus();
  AFile::GetStatus(path.GetString(), status);
  if (status.m_szFullName[0] != 0) return std::u16string(status.m_szFullName);
  return path.toU16String();
}

int AFileMonitor::AddFilePath(const AString& path) {
  Entry entry;
  entry.key = keyOf(path, entry.status);
  std::lock_guard<std::mutex> lock(m_listMutex);
  entry.id = m_nextId++;
  m_entries.push_back(std::move(entry));
  return 1;
}

int AFileMonitor::RemoveFilePath(const AString& path) {
  CFileStatus status;
  const std::u16string key = keyOf(path, status);
  std::lock_guard<std::mutex> lock(m_listMutex);
  return m_entries.remove_if([&](const Entry& e) { return e.key == key; }) > 0 ? 1 : 0;
}

void AFileMonitor::TestForChanges() {
  testForChanges(m_hostStop.get_token());
}

// The list is read under the lock and the changes reported after it is released: a report
// waits for the window thread, which may meanwhile call the monitor, or stop or delete it.
void AFileMonitor::testForChanges(const std::stop_token& stop) {
  struct Change {
    unsigned long long id;
    unsigned long long changes;
    CFileStatus before;
    CFileStatus after;
  };
  std::vector<Change> found;
  {
    std::lock_guard<std::mutex> lock(m_listMutex);
    for (Entry& entry : m_entries) {
      CFileStatus current;
      keyOf(AString(entry.key), current);
      if (IsFileChanged(entry.status, current)) {
        found.push_back(Change{entry.id, ++entry.changes, entry.status, current});
        entry.status = current;
      }
    }
  }
  if (found.empty()) return;
  const PassScope scope(this, stop);
  size_t reported = 0;
  while (reported < found.size() && !stop.stop_requested()) {
    NotifyFileChanged(found[reported].after);
    if (stop.stop_requested()) break;  // it may have been dropped: reported again later
    ++reported;
  }
  if (reported == found.size()) return;
  // Not told: the entries that no pass has changed since keep their former status, so that a
  // later pass (after Start) reports the change.
  std::lock_guard<std::mutex> lock(m_listMutex);
  for (size_t i = reported; i < found.size(); ++i) {
    for (Entry& entry : m_entries) {
      if (entry.id == found[i].id && entry.changes == found[i].changes) {
        entry.status = found[i].before;
      }
    }
  }
}

std::stop_token AFileMonitor::reportStop() const {
  for (const PassScope* pass = PassScope::current; pass; pass = pass->outer) {
    if (pass->monitor == this) return pass->stop;
  }
  return m_hostStop.get_token();
}

int AFileMonitor::IsFileChanged(const CFileStatus& oldStatus, const CFileStatus& newStatus) {
  return IsFileChanged(oldStatus, newStatus, zr::platform::CalendarTime::now());
}

int AFileMonitor::IsFileChanged(const CFileStatus& oldStatus, const CFileStatus& newStatus,
                                long long now) {
  if (oldStatus.m_mtime != newStatus.m_mtime &&
      now - newStatus.m_mtime > st_FileUpdateDelayTimeSpan) {
    return 1;
  }
  return oldStatus.m_size != newStatus.m_size ? 1 : 0;
}

void AFileMonitor::SendAsyncProc(HWND /*window*/, UINT message, ULONG_PTR data,
                                 LRESULT /*result*/) {
  if (message == st_nFileChangedMsgID && data != 0) delete reinterpret_cast<CString*>(data);
}

void AFileMonitor::NotifyFileChanged(const CFileStatus& newStatus) {
  // To the owner window as it was when the monitor was made: once it is gone, nothing is sent,
  // even to a window made later at the same address.
  uintptr_t handle = m_ownerHandle.load();
  if (handle == 0) {  // the owner had no window yet then: the one it has now
    handle = zr::platform::WindowMessages::handleOf(m_pOwner);
    uintptr_t none = 0;
    if (handle != 0 && !m_ownerHandle.compare_exchange_strong(none, handle)) handle = none;
  }
  // The window gets a copy of the name that lives until it has handled the message, also when
  // the monitor stops waiting for it first.
  auto name = std::make_shared<const std::u16string>(newStatus.m_szFullName);
  zr::platform::SendControl control{reportStop(), name};
  zr::platform::WindowMessages::sendToHandle(m_pOwner, handle, st_nFileChangedMsgID,
                                             reinterpret_cast<uintptr_t>(name->c_str()), 0, nullptr,
                                             control);
}

void AFileMonitor::reapFinishedWorkers() {
  for (auto it = m_workers.begin(); it != m_workers.end();) {
    if ((*it)->done && it->get() != m_current) {
      (*it)->thread.join();  // it has said it is done: the join returns at once
      it = m_workers.erase(it);
    } else {
      ++it;
    }
  }
}

int AFileMonitor::Start() {
  std::lock_guard<std::mutex> lock(m_workerMutex);
  if (m_current) return 1;
  reapFinishedWorkers();
  auto worker = std::make_unique<Worker>();
  try {
    worker->thread = std::thread(&AFileMonitor::run, this, worker.get());
  } catch (const std::system_error&) {
    return 0;
  }
  m_current = worker.get();
  m_workers.push_back(std::move(worker));
  return 1;
}

int AFileMonitor::Stop() {
  std::unique_lock<std::mutex> lock(m_workerMutex);
  Worker* worker = m_current;
  if (!worker) return 1;
  worker->stop.request_stop();  // also ends a report's wait for the window
  m_workerCv.notify_all();
  m_workerCv.wait_for(lock, std::chrono::milliseconds(1000), [worker] { return worker->done; });
  m_current = nullptr;
  reapFinishedWorkers();
  return 1;
}

// Each worker has its own stop flag, so that a worker that outlasted Stop still ends although
// a later Start runs a new one.
void AFileMonitor::run(Worker* worker) {
  std::unique_lock<std::mutex> lock(m_workerMutex);
  const std::stop_token stop = worker->stop.get_token();
  while (!m_workerCv.wait_for(lock, std::chrono::milliseconds(st_nScanPeriodInMilliseconds),
                              [&stop] { return stop.stop_requested(); })) {
    lock.unlock();
    testForChanges(stop);
    lock.lock();
  }
  worker->done = true;
  m_workerCv.notify_all();
}
