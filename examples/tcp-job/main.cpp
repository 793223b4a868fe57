// A print job sent to a device over TCP with SimpleTCP, and the error of a refused connection
// in words. The "device" is a thread of this program listening on 127.0.0.1: it reads the job
// to its end and counts the bytes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zrutil/zrutil.h>

#include <cstdio>
#include <functional>
#include <string>
#include <thread>

namespace {

// A socket bound to 127.0.0.1 on a free port, listening when `listening`; its port in `port`.
int localSocket(bool listening, unsigned& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof at;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
      (listening && ::listen(fd, 1) != 0) ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length) != 0) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  port = ntohs(at.sin_port);
  return fd;
}

// The device: takes one connection, reads until the sender has closed it, keeps the count.
void device(int listener, size_t& received) {
  const int fd = ::accept(listener, nullptr, nullptr);
  if (fd < 0) return;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
    received += static_cast<size_t>(n);
  }
  ::close(fd);
}

// A SimpleTCP error number in words, with the Windows number as hosts log it. errorText gives ""
// for -1 (the device closed the connection) and numbers it does not know.
std::string describe(int error) {
  const std::string words = zr::platform::Socket::errorText(error);
  return (words.empty() ? "socket error" : words) + " (" + std::to_string(error) + ")";
}

}  // namespace

int main() {
  unsigned port = 0;
  const int listener = localSocket(true, port);
  if (listener < 0) return 1;
  size_t received = 0;
  std::thread worker(device, listener, std::ref(received));

  const std::string job = "%!PS-Adobe-3.0\n%%Pages: 1\n%%EndComments\nshowpage\n%%EOF\n";
  long sent = 0, closed = 0;
  SimpleTCP tcp;
  // Read and write time-outs of 5 s, a connect time-out of 3 s (0 would wait as long as the
  // system does).
  if (tcp.OpenTimeout2("127.0.0.1", port, 5000, 5000, 0, 3000)) {
    sent = tcp.Send(job.data(), static_cast<int>(job.size()));
    // Close ends the job: it shuts down sending (the device sees the job's end), waits up to
    // the read time-out for the device to close its side, then closes.
    closed = tcp.Close();
  } else {
    std::printf("cannot connect: %s\n", describe(tcp.GetLastError()).c_str());
  }
  worker.join();
  ::close(listener);
  std::printf("sent %ld of %zu bytes, Close gave %ld, the device got %zu\n", sent, job.size(),
              closed, received);
  const bool ok = sent == static_cast<long>(job.size()) && closed == 1 && received == job.size();

  // A port where nothing listens: the connection is refused, and the error says so.
  unsigned closedPort = 0;
  const int bound = localSocket(false, closedPort);
  SimpleTCP refused;
  const int opened = refused.OpenTimeout2("127.0.0.1", closedPort, 5000, 5000, 0, 3000);
  const int error = refused.GetLastError();
  std::printf("port %u: %s\n", closedPort, opened ? "connected?" : describe(error).c_str());
  ::close(bound);
  return ok && !opened && error == WSAECONNREFUSED ? 0 : 1;
}
