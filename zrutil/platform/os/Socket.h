// Socket: the TCP socket calls of the transports and the tool: name resolution, connecting with
// or without a time limit, waits with poll, sends that never raise SIGPIPE, shutdown and close,
// and a listening side. Status results are 0 on success or a Windows socket error number
// (WinSock.h), mapped from errno by one table; -1 for an errno that has no Windows number.
//
//   using zr::platform::Socket;  Socket::Address at;  int fd;
//   if (Socket::resolve("plotter.local", 9100, at) == 0 && Socket::open(&at, fd) == 0) ...
#pragma once
/// \file
/// \ingroup layer_platform

#include <cstddef>
#include <string>

#include "zrutil/platform/base/ZRExport.h"
#include "zrutil/platform/os/WinSock.h"

namespace zr::platform {

/// Static calls on socket descriptors that the caller owns. Every descriptor made here is
/// close-on-exec. Interrupted calls are retried (a wait with what is left of its time).
/// \ingroup layer_platform
class ZR_API Socket {
 public:
  /// An IPv4 or IPv6 socket address with its port.
  struct Address {
    alignas(8) unsigned char bytes[128];  ///< the sockaddr_in or sockaddr_in6 itself
    unsigned length = 0;                  ///< the bytes of `bytes` in use; 0 when empty
    int family = 0;                       ///< AF_INET or AF_INET6; 0 when empty
  };
  /// What wait waits for.
  enum class Event {
    Readable,  ///< bytes to receive, a connection to accept, or the peer's close
    Writable   ///< room to send
  };

  /// The Windows socket error number for errno `err`: 0 for 0, -1 for an errno that has none.
  /// EINPROGRESS is WSAEWOULDBLOCK (a connect under way, as Windows reports it) and EPIPE is
  /// WSAECONNRESET (the peer is gone).
  static int winsockError(int err);
  /// The Windows socket error number in words ("connection refused"); "" for one not known.
  static const char* errorText(int code);

  /// The address of `host` and `port`. A numeric IPv4 or IPv6 address is taken as it is, without
  /// a look-up (`lookedUp` false); a name is looked up, and its first IPv4 address is taken,
  /// else its first IPv6 one. WSAEINVAL for a null or empty host, a port above 65,535, or a name
  /// that does not resolve.
  [[nodiscard]] static int resolve(const char* host, unsigned port, Address& address,
                                   bool* lookedUp = nullptr);
  /// "192.168.1.20:9100" or "[fe80::1]:9100".
  static std::string addressText(const Address& address);
  /// The port of `address`; 0 for an address of neither family.
  static unsigned port(const Address& address);

  /// A new stream socket for the family of `address` (IPv4 for null), blocking; `fd` -1 on
  /// failure.
  [[nodiscard]] static int open(const Address* address, int& fd);
  /// A second descriptor for the same socket; `copy` -1 on failure.
  [[nodiscard]] static int duplicate(int fd, int& copy);
  /// Clears (`blocking`) or sets O_NONBLOCK on the socket.
  [[nodiscard]] static int setBlocking(int fd, bool blocking);
  /// SO_RCVTIMEO / SO_SNDTIMEO in milliseconds, read as the unsigned 32-bit count Windows
  /// takes (so -1 is about 49 days); 0 waits without limit.
  [[nodiscard]] static int setReceiveTimeout(int fd, int milliseconds);
  /// SO_SNDTIMEO, as setReceiveTimeout.
  [[nodiscard]] static int setSendTimeout(int fd, int milliseconds);
  /// SO_LINGER: with `on`, close waits up to `seconds` for unsent data (0: the connection is
  /// reset at once); without it, close returns at once and the data is still sent.
  [[nodiscard]] static int setLinger(int fd, bool on, int seconds);

  /// connect(). On a non-blocking socket a connect under way gives WSAEWOULDBLOCK; a blocking
  /// connect interrupted by a signal is waited for to its end.
  [[nodiscard]] static int connect(int fd, const Address& address);
  /// Waits up to `seconds` + `microseconds` for a connect under way on a non-blocking socket.
  /// `ready` is 1 when the socket became writable or failed, 0 at the limit, -1 when the wait
  /// failed. 0 when the connection stands; else the connection's error (WSAECONNREFUSED, ...),
  /// WSAENOTCONN for a socket that is not connecting, the wait's error, or 0 with `ready` 0.
  [[nodiscard]] static int waitConnected(int fd, long long seconds, long microseconds, int& ready);
  /// Waits up to `seconds` + `microseconds` for `event`; `ready` 1 when it came (an error or a
  /// hang-up counts: the next call reports it), 0 at the limit.
  [[nodiscard]] static int wait(int fd, Event event, long long seconds, long microseconds,
                                int& ready);

  /// One send() of up to `len` bytes, never raising SIGPIPE; `sent` the count. A blocking
  /// socket whose SO_SNDTIMEO ran out gives WSAETIMEDOUT, a non-blocking one that would block
  /// WSAEWOULDBLOCK.
  [[nodiscard]] static int send(int fd, const void* buf, size_t len, size_t& sent);
  /// One recv() of up to `len` bytes; `got` the count, 0 when the peer closed. Time-outs as
  /// for send.
  [[nodiscard]] static int receive(int fd, void* buf, size_t len, size_t& got);
  /// shutdown() of the sending direction.
  [[nodiscard]] static int shutdownSend(int fd);
  /// Closes `fd`; an interrupted close counts as done (Linux has released the descriptor).
  [[nodiscard]] static int close(int fd);

  /// A socket bound to `address` (SO_REUSEADDR) and listening with `backlog`.
  [[nodiscard]] static int listen(const Address& address, int backlog, int& fd);
  /// The next connection of a listening socket (blocking); `peer` its address.
  [[nodiscard]] static int accept(int listenFd, int& fd, Address& peer);
  /// The address a socket is bound to (a listening socket's port when it asked for port 0).
  [[nodiscard]] static int localAddress(int fd, Address& address);
};

}  // namespace zr::platform
