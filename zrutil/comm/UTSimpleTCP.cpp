// SimpleTCP: connect, send, receive and the three closes over the platform's sockets, each
// failure logged with this file's name as the source.
#include "zrutil/comm/UTSimpleTCP.h"

#include <chrono>
#include <thread>

#include "zrutil/platform/os/Socket.h"
#include "zrutil/runtime/KX_LOG.h"

using zr::platform::Socket;

#define TCP_LOG(level) KX_LOG::KXLogHelper(__FILE__, __LINE__, level)

namespace {

constexpr int kDefaultTimeout = 60000;  // ms, for a time-out of 0 at open
constexpr int kLingerSeconds = 180;
constexpr int kSendWaitSeconds = 20;  // the writability wait of Send for a write time-out of 0
constexpr int kSendWaits = 6;
constexpr auto kNoProgressLimit = std::chrono::milliseconds(10000);
constexpr auto kReadWait = std::chrono::milliseconds(500);
constexpr auto kReadPause = std::chrono::milliseconds(100);
constexpr int kReadsPerRecv = 4;
constexpr int kFastDrainTimeout = 100;  // ms
constexpr int kDrainChunk = 64;

// A failure without an error number is recorded as -1.
int recorded(int err) {
  return err != 0 ? err : -1;
}

}  // namespace

SimpleTCP::SimpleTCP(const SimpleTCP& other) {
  adopt(other);
}

SimpleTCP& SimpleTCP::operator=(const SimpleTCP& other) {
  if (this != &other) {
    if (m_psocket != INVALID_SOCKET) {
      Close();
      releaseQuietly();
    }
    adopt(other);
  }
  return *this;
}

SimpleTCP::~SimpleTCP() {
  if (m_psocket == INVALID_SOCKET) return;
  Close();
  if (m_psocket != INVALID_SOCKET) CloseNoShutdown();
}

void SimpleTCP::adopt(const SimpleTCP& other) {
  m_readTimeout = other.m_readTimeout;
  m_writeTimeout = other.m_writeTimeout;
  m_spareTimeout = other.m_spareTimeout;
  m_connectTimeout = other.m_connectTimeout;
  m_skipWaitInRead = other.m_skipWaitInRead;
  m_error = other.m_error;
  m_psocket = INVALID_SOCKET;
  m_sendFailed = false;
  m_shutDown = false;
  if (other.m_psocket == INVALID_SOCKET) return;
  int copy = -1;
  const int err = Socket::duplicate(other.fd(), copy);
  if (err != 0) {
    m_error = recorded(err);
    return;
  }
  m_psocket = static_cast<SOCKET>(copy);
  m_sendFailed = other.m_sendFailed;
  m_shutDown = other.m_shutDown;
}

void SimpleTCP::releaseQuietly() {
  if (m_psocket == INVALID_SOCKET) return;
  (void)closeDescriptor();
  m_psocket = INVALID_SOCKET;
  m_sendFailed = false;
  m_shutDown = false;
}

int SimpleTCP::closeDescriptor() {
  // After a failed send the device is stuck or gone: a linger would hold the close for the data
  // it will never take. A linger of 0 resets the connection at once instead.
  if (m_sendFailed) (void)Socket::setLinger(fd(), true, 0);
  return Socket::close(fd());
}

int SimpleTCP::Open(const char* host, unsigned int port) {
  releaseQuietly();
  m_error = 0;
  Socket::Address address;
  const int resolveError = Socket::resolve(host, port, address);

  int fd = -1;
  int err = Socket::open(resolveError == 0 ? &address : nullptr, fd);
  if (err != 0) {
    m_error = recorded(err);
    TCP_LOG('E').Log("Could not create socket err=%d", m_error);
    return 0;
  }
  m_psocket = static_cast<SOCKET>(fd);

  const bool timed = m_connectTimeout > 0;
  if (timed) {
    err = Socket::setBlocking(fd, false);
    if (err != 0) TCP_LOG('E').Log("ioctlsocket failed with error: %ld\n", static_cast<long>(err));
  }

  err = Socket::setReceiveTimeout(fd, m_readTimeout != 0 ? m_readTimeout : kDefaultTimeout);
  if (err == 0) {
    err = Socket::setSendTimeout(fd, m_writeTimeout != 0 ? m_writeTimeout : kDefaultTimeout);
  }
  if (err == 0) err = Socket::setLinger(fd, true, kLingerSeconds);
  if (err != 0) {
    m_error = recorded(err);
    TCP_LOG('E').Log("Could not set rcv timeout  ...%d", m_error);
    return 0;
  }

  if (resolveError != 0) {
    m_error = recorded(resolveError);
    TCP_LOG('E').Log("makeSOCKADDR() server addr ...%d", m_error);
    releaseQuietly();
    return 0;
  }

  if (!timed) {
    err = Socket::connect(fd, address);
    if (err != 0) {
      m_error = recorded(err);
      TCP_LOG('E').Log("connect() ip=%s port=%d error=%d", host, static_cast<int>(port), m_error);
      releaseQuietly();
      return 0;
    }
    return 1;
  }

  // The connect starts, then the wait decides: the limit in whole seconds and the rest as
  // microseconds.
  const int connectError = Socket::connect(fd, address);
  int ready = 0;
  const int waitError =
      Socket::waitConnected(fd, m_connectTimeout / 1000, (m_connectTimeout % 1000) * 1000L, ready);
  TCP_LOG('I').Log("select ret=%d", ready);
  const bool started = connectError == 0 || connectError == WSAEWOULDBLOCK;
  if (started && ready == 1 && waitError == 0) {
    // Cannot fail on a connected socket of ours (fcntl on a valid descriptor).
    (void)Socket::setBlocking(fd, true);
    return 1;
  }
  // A connect that failed at once keeps its own error; one that ran out of time has the
  // "would block" of its start, as Windows leaves it.
  m_error = !started ? connectError : waitError != 0 ? waitError : WSAEWOULDBLOCK;
  TCP_LOG('E').Log("select() m_error=%d", m_error);
  releaseQuietly();
  return 0;
}

int SimpleTCP::OpenTimeout(const char* host, unsigned int port, int readMs, int writeMs) {
  m_readTimeout = readMs;
  m_writeTimeout = writeMs;
  return Open(host, port);
}

int SimpleTCP::OpenTimeout2(const char* host, unsigned int port, int readMs, int writeMs,
                            int spareMs, int connectMs) {
  m_readTimeout = readMs;
  m_writeTimeout = writeMs;
  m_spareTimeout = spareMs;
  m_connectTimeout = connectMs;
  return Open(host, port);
}

long SimpleTCP::Send(const char* buf, int len) {
  if (m_psocket == INVALID_SOCKET) {
    TCP_LOG('E').Log("INVALID_SOCKET == m_psocket");
    return 0;
  }
  auto lastProgress = std::chrono::steady_clock::now();
  // Each wait lasts the write time-out as given (milliseconds, read as Windows' unsigned
  // count), so that one under a second still waits.
  const unsigned long long waitMs =
      m_writeTimeout == 0 ? kSendWaitSeconds * 1000ULL : static_cast<unsigned>(m_writeTimeout);
  int ready = 0;
  for (int attempt = 0; attempt < kSendWaits && ready == 0; ++attempt) {
    const int err =
        Socket::wait(fd(), Socket::Event::Writable, static_cast<long long>(waitMs / 1000),
                     static_cast<long>(waitMs % 1000) * 1000L, ready);
    if (err != 0) {
      m_error = recorded(err);
      TCP_LOG('E').Log("select WSAGetLastError = %d", m_error);
      break;
    }
  }
  if (ready != 1) {
    if (m_error == 0) m_error = WSAETIMEDOUT;  // never writable within the waits
    m_sendFailed = true;
    TCP_LOG('E').Log("FD_CLR error");
    return 0;
  }
  if (len <= 0) return 0;

  long sent = 0;
  while (sent < len) {
    size_t n = 0;
    const int err = Socket::send(fd(), buf + sent, static_cast<size_t>(len - sent), n);
    if (err != 0) {
      m_error = recorded(err);
      m_sendFailed = true;
      TCP_LOG('E').Log("send failed: %u", static_cast<unsigned>(m_error));
      return sent;
    }
    const auto now = std::chrono::steady_clock::now();
    if (n > 0) {
      sent += static_cast<long>(n);
      lastProgress = now;
    } else if (now - lastProgress > kNoProgressLimit) {
      m_error = WSAETIMEDOUT;
      m_sendFailed = true;
      return 0;
    }
  }
  return len;
}

long SimpleTCP::Recv(char* buf, int len, int returnOnData) {
  if (m_psocket == INVALID_SOCKET) return 0;
  if (!m_skipWaitInRead) std::this_thread::sleep_for(kReadWait);
  if (len < 1) return 0;
  long total = 0;
  for (int reads = 1;; ++reads) {
    size_t n = 0;
    const int err = Socket::receive(fd(), buf + total, static_cast<size_t>(len - total), n);
    if (err != 0) {
      if (total == 0) {
        m_error = recorded(err);
        if (m_error != WSAEFAULT) {
          TCP_LOG('E').Log("read failed: %u", static_cast<unsigned>(m_error));
        }
      }
      return total;
    }
    if (n == 0) {
      TCP_LOG('E').Log("closed");
      m_error = -1;
      return total;
    }
    total += static_cast<long>(n);
    if (returnOnData || reads == kReadsPerRecv || total == len) return total;
    std::this_thread::sleep_for(kReadPause);
  }
}

int SimpleTCP::SetTimeoutRead(int ms) {
  m_readTimeout = ms;
  if (m_psocket == INVALID_SOCKET) return 1;
  const int err = Socket::setReceiveTimeout(fd(), ms);
  if (err == 0) return 1;
  m_error = recorded(err);
  TCP_LOG('E').Log("Could not set rcv timeout  ...%d", m_error);
  return 0;
}

int SimpleTCP::SetTimeoutWrite(int ms) {
  m_writeTimeout = ms;
  if (m_psocket == INVALID_SOCKET) return 1;
  const int err = Socket::setSendTimeout(fd(), ms);
  if (err == 0) return 1;
  m_error = recorded(err);
  TCP_LOG('E').Log("Could not set rcv timeout  ...%d", m_error);
  return 0;
}

int SimpleTCP::Shutdown() {
  if (m_psocket == INVALID_SOCKET) return 1;
  const int err = Socket::shutdownSend(fd());
  if (err == 0) {
    m_shutDown = true;
    return 1;
  }
  TCP_LOG('E').Log("%s failed with error: %ld", "shutdown", static_cast<long>(err));
  return -1;
}

bool SimpleTCP::shutdownForClose() {
  // A connection the host has shut down already (Shutdown, then the device's answer read) is
  // not shut down again: once the device has closed too, Linux refuses a second shutdown
  // (ENOTCONN), and the close would fail with the socket kept.
  return m_shutDown || Shutdown() == 1;
}

long SimpleTCP::Close() {
  if (m_psocket == INVALID_SOCKET) return 1;
  // A connection whose send failed is reset: the device would see the end only after the data
  // it does not take, so a drain would wait its whole time-out for nothing.
  if (m_sendFailed) return closeSocket();
  if (!shutdownForClose()) return -1;
  // Drain until the peer closes, within one receive time-out in all.
  const unsigned limit =
      m_readTimeout != 0 ? static_cast<unsigned>(m_readTimeout) : unsigned{kDefaultTimeout};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit);
  char scratch[kDrainChunk];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
        deadline - std::chrono::steady_clock::now());
    int ready = 0;
    int err = left.count() > 0 ? Socket::wait(fd(), Socket::Event::Readable, left.count() / 1000000,
                                              static_cast<long>(left.count() % 1000000), ready)
                               : 0;
    if (err == 0 && ready == 0) err = WSAETIMEDOUT;
    size_t n = 0;
    if (err == 0) err = Socket::receive(fd(), scratch, sizeof scratch, n);
    if (err != 0) {
      m_error = err;
      break;
    }
    if (n == 0) break;
  }
  return closeSocket();
}

long SimpleTCP::CloseFast() {
  if (m_psocket == INVALID_SOCKET) return 1;
  if (m_sendFailed) return closeSocket();  // reset, as Close does
  if (!shutdownForClose()) return -1;
  if (Socket::setReceiveTimeout(fd(), kFastDrainTimeout) != 0) {
    TCP_LOG('E').Log("Could not set rcv timeout  ...");
  }
  char scratch[kDrainChunk];
  size_t n = 0;
  const int err = Socket::receive(fd(), scratch, sizeof scratch, n);
  if (err != 0) m_error = err;
  return closeSocket();
}

long SimpleTCP::CloseNoShutdown() {
  if (m_psocket == INVALID_SOCKET) return 1;
  return closeSocket();
}

long SimpleTCP::closeSocket() {
  const int err = closeDescriptor();
  if (err != 0) {
    TCP_LOG('E').Log("%s failed with error: %ld", "closesocket!", static_cast<long>(err));
    return -2;
  }
  m_psocket = INVALID_SOCKET;
  m_sendFailed = false;
  m_shutDown = false;
  return 1;
}

int SimpleTCP::GetLastError() {
  const int err = m_error;
  m_error = 0;
  return err;
}
