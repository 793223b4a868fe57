// SimpleTCP::Send against its near-limit: 1 GiB per iteration, in 16 MiB buffers, to a reader
// thread on the loopback address that reads and drops everything, once through Send and once
// through a plain blocking send() loop over the same buffers on a socket of its own. Times are
// wall times (the sender waits on the reader); after the runs the throughput ratio is printed
// (Send/plain, the target being 0.9 or more).
//
//   bench_tcp --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include "BenchTimes.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <thread>
#include <vector>

#include "zrutil/comm/UTSimpleTCP.h"

namespace {

constexpr size_t kBuffer = 16u << 20;
constexpr size_t kPerIteration = 1u << 30;

// A loopback listener whose thread accepts one connection and reads it to its end.
class Reader {
 public:
  Reader() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&at), size);
    ::listen(listener_, 1);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size);
    port_ = ntohs(at.sin_port);
    thread_ = std::thread([this] {
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      std::vector<char> chunk(1 << 20);
      while (fd >= 0 && ::recv(fd, chunk.data(), chunk.size(), 0) > 0) {
      }
      if (fd >= 0) ::close(fd);
    });
  }
  ~Reader() {
    thread_.join();
    ::close(listener_);
  }
  unsigned port() const { return port_; }

 private:
  int listener_ = -1;
  unsigned port_ = 0;
  std::thread thread_;
};

const std::vector<char>& buffer() {
  static const std::vector<char> bytes = [] {
    std::vector<char> b(kBuffer);
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>(i * 31);
    return b;
  }();
  return bytes;
}

void Tcp_Send(benchmark::State& state) {
  const std::vector<char>& buf = buffer();
  Reader reader;
  SimpleTCP tcp;
  if (!tcp.Open("127.0.0.1", reader.port())) {
    state.SkipWithError("cannot connect");
    return;
  }
  for (auto _ : state) {
    for (size_t done = 0; done < kPerIteration; done += buf.size()) {
      if (tcp.Send(buf.data(), static_cast<int>(buf.size())) != static_cast<long>(buf.size())) {
        state.SkipWithError("Send failed");
        break;
      }
    }
  }
  tcp.Close();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPerIteration));
}

void Tcp_PlainSend(benchmark::State& state) {
  const std::vector<char>& buf = buffer();
  Reader reader;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  at.sin_port = htons(static_cast<uint16_t>(reader.port()));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
    state.SkipWithError("cannot connect");
    ::close(fd);
    return;
  }
  for (auto _ : state) {
    for (size_t done = 0; done < kPerIteration; done += buf.size()) {
      for (size_t off = 0; off < buf.size();) {
        const ssize_t n = ::send(fd, buf.data() + off, buf.size() - off, MSG_NOSIGNAL);
        if (n <= 0) {
          state.SkipWithError("send failed");
          break;
        }
        off += static_cast<size_t>(n);
      }
    }
  }
  ::shutdown(fd, SHUT_WR);
  ::close(fd);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPerIteration));
}

void registerAll() {
  // Times stay in nanoseconds: the ratio table reads them so.
  benchmark::RegisterBenchmark("Tcp_Send", Tcp_Send)->UseRealTime();
  benchmark::RegisterBenchmark("Tcp_PlainSend", Tcp_PlainSend)->UseRealTime();
}

void printRatio(const BenchTimes& times) {
  const auto own = times.find("Tcp_Send"), plain = times.find("Tcp_PlainSend");
  if (own == times.end() || plain == times.end() || own->second <= 0) return;
  const double gib = static_cast<double>(kPerIteration) / (1u << 30);
  const double ratio = plain->second / own->second;
  std::printf("\nThroughput: Send %.2f GiB/s, plain send() %.2f GiB/s: Send/plain = %.2f%s\n",
              gib / (own->second * 1e-9), gib / (plain->second * 1e-9), ratio,
              ratio < 0.9 ? "  BELOW 0.9" : "");
}

}  // namespace

int main(int argc, char** argv) {
  return runBenchmarks(argc, argv, registerAll, printRatio, false, true);
}
