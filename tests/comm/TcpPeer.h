// Test peers of the TCP transport: a listening socket on the loopback address and a thread that
// accepts one connection and plays a device on it, and the transport's log lines.
//
//   Peer peer([](int fd) { readUntilClosed(fd); });
//   tcp.Open("127.0.0.1", peer.port());
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/ScratchDir.h"

/// A socket bound to the loopback address (IPv4, or IPv6 with `ipv6`) on a free port; listening
/// with `backlog` unless `backlog` is negative (then connects to it are refused).
class Listener {
 public:
  explicit Listener(int backlog = 8, bool ipv6 = false) {
    fd_ = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_storage at{};
    socklen_t size;
    if (ipv6) {
      auto* a = reinterpret_cast<sockaddr_in6*>(&at);
      a->sin6_family = AF_INET6;
      a->sin6_addr = in6addr_loopback;
      size = sizeof *a;
    } else {
      auto* a = reinterpret_cast<sockaddr_in*>(&at);
      a->sin_family = AF_INET;
      a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      size = sizeof *a;
    }
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&at), size) != 0 ||
        (backlog >= 0 && ::listen(fd_, backlog) != 0) ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &size) != 0) {
      if (fd_ >= 0) ::close(fd_);
      throw std::runtime_error("cannot listen on the loopback address");
    }
    port_ = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&at)->sin6_port
                       : reinterpret_cast<sockaddr_in*>(&at)->sin_port);
  }
  ~Listener() { ::close(fd_); }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  int fd() const { return fd_; }
  unsigned port() const { return port_; }
  /// The next connection, or -1 when none came within 10 s.
  int acceptOne() const {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 10000) != 1) return -1;
    return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  }

 private:
  int fd_ = -1;
  unsigned port_ = 0;
};

/// Accepts `connections` connections one after another on a thread and runs `body` on each,
/// then closes it. The destructor waits for the thread.
class Peer {
 public:
  explicit Peer(std::function<void(int fd)> body, int connections = 1, bool ipv6 = false)
      : listener_(8, ipv6), thread_([this, body, connections] {
          for (int i = 0; i < connections; ++i) {
            const int fd = listener_.acceptOne();
            if (fd < 0) return;
            body(fd);
            ::close(fd);
          }
        }) {}
  ~Peer() { join(); }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  unsigned port() const { return listener_.port(); }
  void join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  Listener listener_;
  std::thread thread_;
};

/// Reads until the other side closes (or 10 s pass without data); the bytes read.
inline std::string readUntilClosed(int fd) {
  std::string got;
  char chunk[65536];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 10000) != 1) return got;
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return got;
    got.append(chunk, static_cast<size_t>(n));
  }
}

/// The lines that UTSimpleTCP.cpp wrote into the log at `path`, each as its level, a blank and
/// the message ("E closed").
inline std::vector<std::string> tcpLogLines(const std::string& path) {
  const std::string text = readAll(path);
  const std::string source = " | UTSimpleTCP.cpp |";
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
    const std::string line = text.substr(at, end - at);
    const size_t s = line.find(source);
    if (s == std::string::npos || line.size() < 16) continue;
    // "HH:MM:SS:mmm | E | line | ..."
    lines.push_back(std::string(1, line[15]) + " " + line.substr(s + source.size()));
  }
  return lines;
}
