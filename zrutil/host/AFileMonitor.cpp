// The polling file monitor.
#include "zrutil/host/AFileMonitor.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "zrutil/persist/AFile.h"
#include "zrutil/platform/CalendarTime.h"

AFileMonitor::AFileMonitor(CWnd* owner)
    : m_pOwner(owner), m_ownerHandle(zr::platform::WindowMessages::handleOf(owner)) {}

AFileMonitor::~AFileMonitor() {
  Stop();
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
  std::lock_guard<std::recursive_mutex> lock(m_listMutex);
  Entry entry;
  entry.key = keyOf(path, entry.status);
  m_entries.push_back(std::move(entry));
  return 1;
}

int AFileMonitor::RemoveFilePath(const AString& path) {
  std::lock_guard<std::recursive_mutex> lock(m_listMutex);
  CFileStatus status;
  const std::u16string key = keyOf(path, status);
  int removed = 0;
  for (auto it = m_entries.begin(); it != m_entries.end();) {
    if (it->removed || it->key != key) {
      ++it;
    } else if (m_passDepth > 0) {
      // A pass walks the list: the entry goes when the pass is done.
      it->removed = true;
      removed = 1;
      ++it;
    } else {
      it = m_entries.erase(it);
      removed = 1;
    }
  }
  return removed;
}

void AFileMonitor::TestForChanges() {
  std::lock_guard<std::recursive_mutex> lock(m_listMutex);
  ++m_passDepth;
  // Entries added during the pass are appended (list iterators stay valid) and checked too.
  for (Entry& entry : m_entries) {
    if (entry.removed) continue;
    CFileStatus current;
    keyOf(AString(entry.key), current);
    if (IsFileChanged(entry.status, current)) {
      entry.status = current;
      NotifyFileChanged(current);
    }
  }
  if (--m_passDepth == 0) {
    m_entries.remove_if([](const Entry& e) { return e.removed; });
  }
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
  zr::platform::WindowMessages::sendToHandle(m_pOwner, handle, st_nFileChangedMsgID,
                                             reinterpret_cast<uintptr_t>(newStatus.m_szFullName),
                                             0);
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
  worker->stop = true;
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
  while (!m_workerCv.wait_for(lock, std::chrono::milliseconds(st_nScanPeriodInMilliseconds),
                              [worker] { return worker->stop; })) {
    lock.unlock();
    TestForChanges();
    lock.lock();
  }
  worker->done = true;
  m_workerCv.notify_all();
}
