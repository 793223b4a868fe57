// Socket: TCP over POSIX sockets with poll, and the one table from errno to the Windows socket
// error numbers and their words.
#include "zrutil/platform/os/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "zrutil/platform/os/UniqueFd.h"

namespace zr::platform {

static_assert(sizeof(sockaddr_storage) <= sizeof(Socket::Address::bytes));

namespace {

struct ErrorRow {
  int err;   // errno, 0 for a Windows number that no errno gives
  int code;  // the Windows socket error number
  const char* words;
};

// errno to the Windows number and the words for it. The first row of a Windows number gives its
// words; EAGAIN is mapped by the calls themselves (a time-out or a call that would block).
constexpr ErrorRow kErrors[] = {
    {EINTR, WSAEINTR, "interrupted"},
    {EBADF, WSAEBADF, "bad descriptor"},
    {EACCES, WSAEACCES, "permission denied"},
    {EPERM, WSAEACCES, "permission denied"},
    {EFAULT, WSAEFAULT, "bad address"},
    {EINVAL, WSAEINVAL, "invalid argument"},
    {EMFILE, WSAEMFILE, "too many open files"},
    {ENFILE, WSAEMFILE, "too many open files"},
    {EWOULDBLOCK, WSAEWOULDBLOCK, "operation would block"},
    {EINPROGRESS, WSAEWOULDBLOCK, "operation would block"},
    {0, WSAEINPROGRESS, "operation in progress"},
    {EALREADY, WSAEALREADY, "operation already in progress"},
    {ENOTSOCK, WSAENOTSOCK, "not a socket"},
    {EDESTADDRREQ, WSAEDESTADDRREQ, "destination address required"},
    {EMSGSIZE, WSAEMSGSIZE, "message too long"},
    {EPROTOTYPE, WSAEPROTOTYPE, "wrong protocol type"},
    {ENOPROTOOPT, WSAENOPROTOOPT, "protocol option not available"},
    {EPROTONOSUPPORT, WSAEPROTONOSUPPORT, "protocol not supported"},
    {ESOCKTNOSUPPORT, WSAESOCKTNOSUPPORT, "socket type not supported"},
    {EOPNOTSUPP, WSAEOPNOTSUPP, "operation not supported"},
    {EPFNOSUPPORT, WSAEPFNOSUPPORT, "protocol family not supported"},
    {EAFNOSUPPORT, WSAEAFNOSUPPORT, "address family not supported"},
    {EADDRINUSE, WSAEADDRINUSE, "address in use"},
    {EADDRNOTAVAIL, WSAEADDRNOTAVAIL, "address not available"},
    {ENETDOWN, WSAENETDOWN, "network down"},
    {ENETUNREACH, WSAENETUNREACH, "network unreachable"},
    {ENETRESET, WSAENETRESET, "connection dropped by the network"},
    {ECONNABORTED, WSAECONNABORTED, "connection aborted"},
    {ECONNRESET, WSAECONNRESET, "connection reset by the peer"},
    {EPIPE, WSAECONNRESET, "connection reset by the peer"},
    {ENOBUFS, WSAENOBUFS, "no buffer space"},
    {ENOMEM, WSAENOBUFS, "no buffer space"},
    {EISCONN, WSAEISCONN, "already connected"},
    {ENOTCONN, WSAENOTCONN, "not connected"},
    {ESHUTDOWN, WSAESHUTDOWN, "socket shut down"},
    {ETOOMANYREFS, WSAETOOMANYREFS, "too many references"},
    {ETIMEDOUT, WSAETIMEDOUT, "timed out"},
    {ECONNREFUSED, WSAECONNREFUSED, "connection refused"},
    {ELOOP, WSAELOOP, "too many symbolic links"},
    {ENAMETOOLONG, WSAENAMETOOLONG, "name too long"},
    {EHOSTDOWN, WSAEHOSTDOWN, "host down"},
    {EHOSTUNREACH, WSAEHOSTUNREACH, "host unreachable"},
    {ENOTEMPTY, WSAENOTEMPTY, "folder not empty"},
    {EUSERS, WSAEUSERS, "too many users"},
    {EDQUOT, WSAEDQUOT, "disk quota exceeded"},
    {ESTALE, WSAESTALE, "stale file handle"},
    {EREMOTE, WSAEREMOTE, "object is remote"},
};

int lastError() {
  return Socket::winsockError(errno);
}

// EAGAIN of a transfer: a blocking socket's time-out ran out (WSAETIMEDOUT, as Windows reports
// it), or a non-blocking socket would block.
int transferError(int fd) {
  const int err = errno;
  if (err != EAGAIN && err != EWOULDBLOCK) return Socket::winsockError(err);
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_NONBLOCK) == 0 ? WSAETIMEDOUT : WSAEWOULDBLOCK;
}

timeval timevalOf(int milliseconds) {
  const unsigned ms = static_cast<unsigned>(milliseconds);
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(ms / 1000);
  tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
  return tv;
}

int setOption(int fd, int name, const void* value, socklen_t size) {
  return ::setsockopt(fd, SOL_SOCKET, name, value, size) == 0 ? 0 : lastError();
}

// poll() for `events` up to the limit, retried with what is left after a signal. `revents` the
// events that came; the result 1, 0 at the limit, -1 with errno set.
int pollFor(int fd, short events, long long seconds, long microseconds, short& revents) {
  using namespace std::chrono;
  if (seconds < 0) seconds = 0;
  if (microseconds < 0) microseconds = 0;
  const auto limit = std::chrono::seconds(seconds) + std::chrono::microseconds(microseconds);
  const auto deadline = steady_clock::now() + limit;
  nanoseconds left = limit;
  for (;;) {
    pollfd p{fd, events, 0};
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(duration_cast<std::chrono::seconds>(left).count());
    ts.tv_nsec = static_cast<long>((left - std::chrono::seconds(ts.tv_sec)).count());
    const int n = ::ppoll(&p, 1, &ts, nullptr);
    if (n >= 0) {
      revents = p.revents;
      return n;
    }
    if (errno != EINTR) return -1;
    left = duration_cast<nanoseconds>(deadline - steady_clock::now());
    if (left.count() < 0) left = nanoseconds(0);
  }
}

// Runs the transfer `io` (a send or a receive, given extra flags) on a socket whose blocking
// wait is limited by the time-out `option` (SO_SNDTIMEO or SO_RCVTIMEO). A signal cuts such a
// wait short (EINTR; sockets with a time-out are never restarted), and a plain retry would
// start the whole time-out again, so that a host's timer signal could keep the call waiting for
// ever. Instead the time-out counts from the first try: after an interruption the socket is
// polled for `events` with what is left of it, then the transfer is tried without blocking.
// The result is io's; at the end of the time-out -1 with errno EAGAIN, as the blocking call
// reports it.
template <class Io>
ssize_t withinTimeout(int fd, int option, short events, Io io) {
  using namespace std::chrono;
  const auto start = steady_clock::now();
  ssize_t n = io(0);
  if (n >= 0 || errno != EINTR) return n;
  timeval tv{};
  socklen_t size = sizeof tv;
  const bool limited = ::getsockopt(fd, SOL_SOCKET, option, &tv, &size) == 0 &&
                       (tv.tv_sec > 0 || tv.tv_usec > 0) &&
                       (::fcntl(fd, F_GETFL) & O_NONBLOCK) == 0;
  const auto limit = seconds(tv.tv_sec) + microseconds(tv.tv_usec);
  for (;;) {
    if (!limited) {
      n = io(0);  // no time-out to keep: wait as the uninterrupted call would
      if (n >= 0 || errno != EINTR) return n;
      continue;
    }
    const auto left = duration_cast<microseconds>(limit - (steady_clock::now() - start));
    if (left.count() <= 0) {
      errno = EAGAIN;
      return -1;
    }
    short revents = 0;
    const int ready = pollFor(fd, events, left.count() / 1000000, left.count() % 1000000, revents);
    if (ready < 0) return -1;
    if (ready == 0) {
      errno = EAGAIN;
      return -1;
    }
    n = io(MSG_DONTWAIT);
    if (n >= 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) return n;
  }
}

}  // namespace

int Socket::winsockError(int err) {
  if (err == 0) return 0;
  for (const ErrorRow& row : kErrors) {
    if (row.err == err) return row.code;
  }
  return -1;
}

const char* Socket::errorText(int code) {
  for (const ErrorRow& row : kErrors) {
    if (row.code == code) return row.words;
  }
  return "";
}

int Socket::resolve(const char* host, unsigned port, Address& address, bool* lookedUp) {
  address = Address();
  if (lookedUp) *lookedUp = false;
  if (host == nullptr || *host == '\0' || port > 65535) return WSAEINVAL;
  char service[8];
  std::snprintf(service, sizeof service, "%u", port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* list = nullptr;
  int rc = ::getaddrinfo(host, service, &hints, &list);
  if (rc == EAI_NONAME) {
    // Not a numeric address: a name to look up.
    if (lookedUp) *lookedUp = true;
    hints.ai_flags = AI_NUMERICSERV;
    rc = ::getaddrinfo(host, service, &hints, &list);
  }
  if (rc != 0) return WSAEINVAL;
  const addrinfo* chosen = nullptr;
  for (int family : {AF_INET, AF_INET6}) {
    for (const addrinfo* a = list; a && !chosen; a = a->ai_next) {
      if (a->ai_family == family && a->ai_addrlen <= sizeof address.bytes) chosen = a;
    }
  }
  if (chosen) {
    std::memcpy(address.bytes, chosen->ai_addr, chosen->ai_addrlen);
    address.length = static_cast<unsigned>(chosen->ai_addrlen);
    address.family = chosen->ai_family;
  }
  ::freeaddrinfo(list);
  return chosen ? 0 : WSAEINVAL;
}

std::string Socket::addressText(const Address& address) {
  char text[INET6_ADDRSTRLEN] = "";
  const void* where = address.family == AF_INET6
                          ? static_cast<const void*>(
                                &reinterpret_cast<const sockaddr_in6*>(address.bytes)->sin6_addr)
                          : &reinterpret_cast<const sockaddr_in*>(address.bytes)->sin_addr;
  if (address.family != AF_INET && address.family != AF_INET6) return "";
  ::inet_ntop(address.family, where, text, sizeof text);
  const std::string port = std::to_string(Socket::port(address));
  return address.family == AF_INET6 ? "[" + std::string(text) + "]:" + port
                                    : std::string(text) + ":" + port;
}

unsigned Socket::port(const Address& address) {
  if (address.family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6*>(address.bytes)->sin6_port);
  }
  if (address.family == AF_INET) {
    return ntohs(reinterpret_cast<const sockaddr_in*>(address.bytes)->sin_port);
  }
  return 0;
}

int Socket::open(const Address* address, int& fd) {
  fd = ::socket(address ? address->family : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  return fd >= 0 ? 0 : lastError();
}

int Socket::duplicate(int fd, int& copy) {
  copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  return copy >= 0 ? 0 : lastError();
}

int Socket::setBlocking(int fd, bool blocking) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return lastError();
  const int wanted = blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK;
  return wanted == flags || ::fcntl(fd, F_SETFL, wanted) == 0 ? 0 : lastError();
}

int Socket::setReceiveTimeout(int fd, int milliseconds) {
  const timeval tv = timevalOf(milliseconds);
  return setOption(fd, SO_RCVTIMEO, &tv, sizeof tv);
}

int Socket::setSendTimeout(int fd, int milliseconds) {
  const timeval tv = timevalOf(milliseconds);
  return setOption(fd, SO_SNDTIMEO, &tv, sizeof tv);
}

int Socket::setLinger(int fd, bool on, int seconds) {
  const linger value{on ? 1 : 0, seconds};
  return setOption(fd, SO_LINGER, &value, sizeof value);
}

int Socket::connect(int fd, const Address& address) {
  if (::connect(fd, reinterpret_cast<const sockaddr*>(address.bytes), address.length) == 0) {
    return 0;
  }
  if (errno != EINTR) return lastError();
  // The connect goes on in the background: wait for its end as the uninterrupted call would.
  for (;;) {
    pollfd p{fd, POLLOUT, 0};
    const int n = ::poll(&p, 1, -1);
    if (n > 0) break;
    if (n < 0 && errno != EINTR) return lastError();
  }
  int err = 0;
  socklen_t size = sizeof err;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &size) != 0) return lastError();
  return winsockError(err);
}

int Socket::waitConnected(int fd, long long seconds, long microseconds, int& ready) {
  short revents = 0;
  ready = pollFor(fd, POLLOUT, seconds, microseconds, revents);
  if (ready < 0) return lastError();
  if (ready == 0) return 0;
  int err = 0;
  socklen_t size = sizeof err;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &size) != 0) return lastError();
  if (err != 0) return winsockError(err);
  // Writable with no error but hung up: the socket was never connecting (its connect failed
  // at once and took the error with it).
  return (revents & (POLLHUP | POLLERR)) != 0 ? WSAENOTCONN : 0;
}

int Socket::wait(int fd, Event event, long long seconds, long microseconds, int& ready) {
  short revents = 0;
  ready = pollFor(fd, event == Event::Readable ? POLLIN : POLLOUT, seconds, microseconds, revents);
  if (ready < 0) {
    ready = 0;
    return lastError();
  }
  return 0;
}

int Socket::send(int fd, const void* buf, size_t len, size_t& sent) {
  const ssize_t n = withinTimeout(fd, SO_SNDTIMEO, POLLOUT, [&](int flags) {
    return ::send(fd, buf, len, MSG_NOSIGNAL | flags);
  });
  sent = n > 0 ? static_cast<size_t>(n) : 0;
  return n >= 0 ? 0 : transferError(fd);
}

int Socket::receive(int fd, void* buf, size_t len, size_t& got) {
  const ssize_t n = withinTimeout(fd, SO_RCVTIMEO, POLLIN,
                                  [&](int flags) { return ::recv(fd, buf, len, flags); });
  got = n > 0 ? static_cast<size_t>(n) : 0;
  return n >= 0 ? 0 : transferError(fd);
}

int Socket::shutdownSend(int fd) {
  return ::shutdown(fd, SHUT_WR) == 0 ? 0 : lastError();
}

int Socket::close(int fd) {
  return ::close(fd) == 0 || errno == EINTR ? 0 : lastError();
}

int Socket::listen(const Address& address, int backlog, int& fd) {
  int opened = -1;
  fd = -1;
  int err = open(&address, opened);
  if (err != 0) return err;
  UniqueFd owned(opened);
  const int one = 1;
  err = setOption(owned.get(), SO_REUSEADDR, &one, sizeof one);
  if (err != 0) return err;
  if (::bind(owned.get(), reinterpret_cast<const sockaddr*>(address.bytes), address.length) != 0) {
    return lastError();
  }
  if (::listen(owned.get(), backlog) != 0) return lastError();
  fd = owned.release();
  return 0;
}

int Socket::accept(int listenFd, int& fd, Address& peer) {
  peer = Address();
  socklen_t size = sizeof peer.bytes;
  do {
    fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(peer.bytes), &size, SOCK_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return lastError();
  peer.length = size;
  peer.family = reinterpret_cast<const sockaddr*>(peer.bytes)->sa_family;
  return 0;
}

int Socket::localAddress(int fd, Address& address) {
  address = Address();
  socklen_t size = sizeof address.bytes;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(address.bytes), &size) != 0) {
    return lastError();
  }
  address.length = size;
  address.family = reinterpret_cast<const sockaddr*>(address.bytes)->sa_family;
  return 0;
}

}  // namespace zr::platform
