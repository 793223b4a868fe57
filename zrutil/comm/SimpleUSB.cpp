// SimpleUSB: the device list from udev, and transfers on a non-blocking descriptor. Where the
// Windows library waited on overlapped I/O, a write or read here never blocks and poll waits for
// the device, so no transfer is left pending when a call returns.
#include "zrutil/comm/SimpleUSB.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <thread>

#include "zrutil/platform/os/PosixFile.h"
#include "zrutil/platform/os/UdevDevices.h"
#include "zrutil/platform/os/UsbPort.h"

using zr::platform::UsbPort;

namespace {

constexpr unsigned long kChunk = 1ul << 20;  // the most one write asks of the device

std::atomic<long> g_stallMs{zr::detail::UsbTimings().stallMs};
std::atomic<long> g_failMs{zr::detail::UsbTimings().failMs};
std::atomic<long> g_retryMs{zr::detail::UsbTimings().retryMs};
std::atomic<long> g_readPauseMs{zr::detail::UsbTimings().readPauseMs};
std::atomic<zr::detail::UsbWriteHook> g_writeHook{nullptr};

using Clock = std::chrono::steady_clock;

long msSince(Clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

void pause(long ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The descriptor is kept in the handle itself; it is never 0, so null means closed.
int fdOf(HANDLE h) {
  return static_cast<int>(reinterpret_cast<intptr_t>(h));
}

HANDLE handleOf(int fd) {
  return reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd));
}

AString fromUtf8(const std::string& s) {
  return AString(s.c_str(), AString::eUTF8);
}

}  // namespace

namespace zr::detail {

void setUsbTimings(const UsbTimings& timings) {
  g_stallMs = timings.stallMs;
  g_failMs = timings.failMs;
  g_retryMs = timings.retryMs;
  g_readPauseMs = timings.readPauseMs;
}

void setUsbWriteHook(UsbWriteHook hook) {
  g_writeHook = hook;
}

}  // namespace zr::detail

SimpleUSB::SimpleUSB(const SimpleUSB& other)
    : m_readTimeout(other.m_readTimeout), m_writeTimeout(other.m_writeTimeout) {
  int fd;
  if (other.m_hDevice && UsbPort::duplicate(fdOf(other.m_hDevice), fd) == 0) {
    m_hDevice = handleOf(fd);
  }
}

SimpleUSB& SimpleUSB::operator=(const SimpleUSB& other) {
  if (this != &other) {
    Close();
    m_readTimeout = other.m_readTimeout;
    m_writeTimeout = other.m_writeTimeout;
    int fd;
    if (other.m_hDevice && UsbPort::duplicate(fdOf(other.m_hDevice), fd) == 0) {
      m_hDevice = handleOf(fd);
    }
  }
  return *this;
}

SimpleUSB::~SimpleUSB() {
  Close();
}

int SimpleUSB::getPortsInfo(std::vector<PortInfo>& ports) {
  // The tagged devices, then the printer-class driver's nodes. A device in both (a rule that
  // tags a printer) is listed once, as tagged.
  const zr::platform::UdevQuery classes[] = {
      {"", kDeviceProperty, "1", ""},
      {"usbmisc", "", "", "/dev/usb/lp"},
  };
  std::set<std::string> listed;
  for (int i = 0; i < 2; ++i) {
    std::vector<zr::platform::UdevDevice> found;
    (void)zr::platform::UdevDevices::find(classes[i],
                                          found);  // a class udev cannot give is skipped
    for (const zr::platform::UdevDevice& d : found) {
      if (!listed.insert(d.node).second) continue;
      PortInfo info;
      info.path = fromUtf8(d.node);
      info.type = i + 1;
      info.maker = fromUtf8(d.maker);
      info.model = fromUtf8(d.model);
      info.serial = fromUtf8(d.serial);
      info.usbId = fromUtf8(d.usbId);
      ports.push_back(std::move(info));
    }
  }
  return 1;
}

int SimpleUSB::getPortsList(AStringArray& paths) {
  std::vector<PortInfo> ports;
  getPortsInfo(ports);
  for (const PortInfo& p : ports) paths.Add(p.path);
  return 1;
}

HANDLE SimpleUSB::OpenPort(const AString& path) {
  Close();
  int fd;
  m_lastError = UsbPort::open(AString::ToUtf8(path), fd);
  if (m_lastError == 0) m_hDevice = handleOf(fd);
  return m_hDevice;
}

long SimpleUSB::Close() {
  if (m_hDevice) {
    (void)zr::platform::PosixFile::close(fdOf(m_hDevice));  // the descriptor is gone either way
    m_hDevice = nullptr;
  }
  return 1;
}

unsigned long SimpleUSB::sendToPort(const char* buf, unsigned long len) {
  if (!m_hDevice) {
    m_lastError = EBADF;
    return 0;
  }
  const int fd = fdOf(m_hDevice);
  const long stallMs = g_stallMs, failMs = g_failMs, retryMs = g_retryMs;
  unsigned long done = 0;
  Clock::time_point progress = Clock::now();
  int err = 0;
  while (done < len) {
    const size_t chunk = std::min(len - done, kChunk);
    if (const zr::detail::UsbWriteHook hook = g_writeHook) hook(chunk);
    size_t took = 0;
    err = UsbPort::write(fd, buf + done, chunk, took);
    if (err == 0 && took > 0) {
      done += took;
      progress = Clock::now();
      continue;
    }
    if (err == 0 || err == EAGAIN) {
      // The device takes nothing now: wait until it does, up to the stall time.
      const long left = stallMs - msSince(progress);
      if (left <= 0) {
        m_lastError = ETIMEDOUT;
        return done;
      }
      err = UsbPort::waitWritable(fd, left);
      if (err == 0 || err == ETIMEDOUT) continue;
    }
    // A failing device: retry until it has failed for the error time (or the write time-out,
    // when shorter), then give it up.
    const long since = msSince(progress);
    if ((m_writeTimeout != 0 && since > static_cast<long>(m_writeTimeout)) || since > failMs) {
      m_lastError = err;
      Close();
      return done;
    }
    pause(retryMs);
  }
  // The driver sends the last chunk on its own; it can take more once that went out. Waiting
  // for it keeps a Close right after from cutting the job's end off.
  if (len > 0) {
    err = UsbPort::waitWritable(fd, std::max(0L, stallMs - msSince(progress)));
    if (err != 0 && err != ETIMEDOUT) {
      m_lastError = err;
      return done;
    }
  }
  m_lastError = 0;
  return done;
}

unsigned long SimpleUSB::getFromPort(char* buf, unsigned long len, unsigned long waitMs) {
  if (!m_hDevice) {
    m_lastError = EBADF;
    return 0;
  }
  if (waitMs > 0) pause(static_cast<long>(std::min(waitMs, 0xFFFFFFFFul)));  // the Windows range
  const int fd = fdOf(m_hDevice);
  const long step = g_readPauseMs;
  const Clock::time_point start = Clock::now();
  for (int round = 1;; ++round) {
    size_t got = 0;
    const int err = UsbPort::read(fd, buf, len, got);
    if (err == 0) {
      m_lastError = 0;
      return got;
    }
    if (err != EAGAIN) {
      m_lastError = err;
      return 0;
    }
    if (round > 4) break;
    long wait = step * round;
    if (m_readTimeout != 0)
      wait = std::min(wait, static_cast<long>(m_readTimeout) - msSince(start));
    if (wait <= 0) break;
    (void)UsbPort::waitReadable(fd, wait);  // the next read says what the wait found
  }
  m_lastError = ETIMEDOUT;
  return 0;
}
