// The TCP transport against loopback peers: refused, timed-out and unresolvable connects, the
// socket's options, sends to slow, stalled and vanished readers, receives of pieces, closes and
// errors, the three closes, copies, and the log lines each failure writes.
#include "zrutil/comm/UTSimpleTCP.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "comm/TcpPeer.h"
#include "support/ScratchDir.h"

using Clock = std::chrono::steady_clock;
using Lines = std::vector<std::string>;

namespace {

long long msSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

std::string pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

// Waits until the peer's end of `fd` has seen the other side close (true), or 10 s pass.
bool sawEnd(int fd) {
  char c;
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 10000) == 1 && ::recv(fd, &c, 1, 0) <= 0;
}

class TcpLogTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directory(scratch.at("Temp")); }
  Lines log() const { return tcpLogLines(scratch.at("Temp/kxLog.log")); }

  ScratchDir scratch;
  ScopedEnv appDir{"ZRUTIL_APPDIR", scratch.path().c_str()};
};

using SimpleTCPTest = TcpLogTest;
using SimpleTCPThreadTest = TcpLogTest;

TEST_F(SimpleTCPTest, RefusedConnectFailsClosedWithItsErrorAndLogLines) {
  Listener notListening(-1);
  const std::string port = std::to_string(notListening.port());
  struct Row {
    int connectMs;
    Lines lines;
  } rows[] = {
      {0, {"E connect() ip=127.0.0.1 port=" + port + " error=10061"}},
      {2000, {"I select ret=1", "E select() m_error=10061"}},
  };
  size_t seen = 0;
  for (const Row& row : rows) {
    SimpleTCP tcp;
    EXPECT_EQ(tcp.OpenTimeout2("127.0.0.1", notListening.port(), 0, 0, 0, row.connectMs), 0);
    EXPECT_EQ(tcp.IsClosed(), 1);
    EXPECT_EQ(tcp.GetLastError(), WSAECONNREFUSED);
    EXPECT_EQ(tcp.GetLastError(), 0);
    const Lines all = log();
    EXPECT_EQ(Lines(all.begin() + static_cast<long>(std::min(seen, all.size())), all.end()),
              row.lines)
        << row.connectMs;
    seen = all.size();
  }
}

TEST_F(SimpleTCPTest, UnresolvableTargetFailsWithInvalidArgumentAndTheSocketClosed) {
  const struct {
    const char* host;
    unsigned port;
  } rows[] = {{"no-such-printer.invalid", 9100}, {"", 9100}, {nullptr, 9100}, {"127.0.0.1", 65536}};
  for (const auto& row : rows) {
    SimpleTCP tcp;
    EXPECT_EQ(tcp.Open(row.host, row.port), 0);
    EXPECT_EQ(tcp.IsClosed(), 1);
    EXPECT_EQ(tcp.m_error, WSAEINVAL);
  }
  EXPECT_EQ(log(), Lines(4, "E makeSOCKADDR() server addr ...10022"));
}

// A listening socket whose accept queue is full drops new connection requests, so a connect
// to it neither completes nor fails.
TEST_F(SimpleTCPTest, TimedConnectRunsOutAfterItsSecondsAndMicroseconds) {
  Listener full(0);
  std::vector<int> waiting;
  bool dropping = false;
  for (int i = 0; i < 16 && !dropping; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    at.sin_port = htons(static_cast<uint16_t>(full.port()));
    ::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at);
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, 300) == 0) dropping = true;
    waiting.push_back(fd);
  }
  if (!dropping) GTEST_SKIP() << "this system does not drop connects to a full accept queue";

  SimpleTCP tcp;
  const auto start = Clock::now();
  EXPECT_EQ(tcp.OpenTimeout2("127.0.0.1", full.port(), 0, 0, 0, 1300), 0);
  const long long took = msSince(start);
  EXPECT_GE(took, 1300);  // 1 s and 300,000 µs, not the whole seconds alone
  EXPECT_LT(took, 2600);
  EXPECT_EQ(tcp.IsClosed(), 1);
  EXPECT_EQ(tcp.GetLastError(), WSAEWOULDBLOCK);
  EXPECT_EQ(log(), (Lines{"I select ret=0", "E select() m_error=10035"}));
  for (int fd : waiting) ::close(fd);
}

TEST_F(SimpleTCPTest, WithoutASocketNothingHappens) {
  SimpleTCP tcp;
  char buf[8];
  EXPECT_EQ(tcp.Send("job", 3), 0);
  tcp.SetSkipWaitInRead(1);
  EXPECT_EQ(tcp.Recv(buf, sizeof buf, 0), 0);
  EXPECT_EQ(tcp.Shutdown(), 1);
  EXPECT_EQ(tcp.Close(), 1);
  EXPECT_EQ(tcp.CloseFast(), 1);
  EXPECT_EQ(tcp.CloseNoShutdown(), 1);
  EXPECT_EQ(tcp.SetTimeoutRead(700), 1);
  EXPECT_EQ(tcp.m_readTimeout, 700);
  EXPECT_EQ(tcp.GetSocket(), INVALID_SOCKET);
  EXPECT_EQ(log(), Lines{"E INVALID_SOCKET == m_psocket"});
}

TEST_F(SimpleTCPThreadTest, OpenSetsTimeoutsAndLingerOnABlockingCloseOnExecSocket) {
  struct Row {
    int readMs, writeMs, connectMs;
    long rcvMs, sndMs;
  } rows[] = {
      {0, 0, 0, 60000, 60000},
      {1500, 200, 0, 1500, 200},
      {0, 0, 3000, 60000, 60000},  // a timed connect leaves the socket blocking
  };
  auto ms = [](int fd, int option) {
    timeval tv{};
    socklen_t size = sizeof tv;
    ::getsockopt(fd, SOL_SOCKET, option, &tv, &size);
    return static_cast<long>(tv.tv_sec * 1000 + tv.tv_usec / 1000);
  };
  for (const Row& row : rows) {
    Peer peer([](int fd) { readUntilClosed(fd); });
    SimpleTCP tcp;
    ASSERT_EQ(tcp.OpenTimeout2("127.0.0.1", peer.port(), row.readMs, row.writeMs, 0, row.connectMs),
              1);
    const int fd = static_cast<int>(tcp.GetSocket());
    EXPECT_EQ(ms(fd, SO_RCVTIMEO), row.rcvMs);
    EXPECT_EQ(ms(fd, SO_SNDTIMEO), row.sndMs);
    linger l{};
    socklen_t size = sizeof l;
    ::getsockopt(fd, SOL_SOCKET, SO_LINGER, &l, &size);
    EXPECT_EQ(l.l_onoff, 1);
    EXPECT_EQ(l.l_linger, 180);
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << row.connectMs;
    EXPECT_EQ(tcp.SetTimeoutRead(700), 1);
    EXPECT_EQ(ms(fd, SO_RCVTIMEO), 700);
    EXPECT_EQ(tcp.SetTimeoutWrite(1200), 1);
    EXPECT_EQ(ms(fd, SO_SNDTIMEO), 1200);
    EXPECT_EQ(tcp.Close(), 1);
  }
  EXPECT_EQ(log(), Lines{"I select ret=1"});
}

TEST_F(SimpleTCPThreadTest, IPv6AddressesConnectToo) {
  std::unique_ptr<Peer> peer;
  std::string got;
  try {
    peer = std::make_unique<Peer>([&got](int fd) { got = readUntilClosed(fd); }, 1, true);
  } catch (const std::runtime_error&) {
    GTEST_SKIP() << "no IPv6 loopback";
  }
  SimpleTCP tcp;
  ASSERT_EQ(tcp.Open("::1", peer->port()), 1);
  EXPECT_EQ(tcp.Send("v6", 2), 2);
  EXPECT_EQ(tcp.Close(), 1);
  peer->join();
  EXPECT_EQ(got, "v6");
}

TEST_F(SimpleTCPThreadTest, SendWaitsForASlowReaderAndDeliversEverything) {
  const std::string job = pattern(6 << 20);
  std::string got;
  Peer peer([&got](int fd) {
    char chunk[16384];
    for (ssize_t n; (n = ::recv(fd, chunk, sizeof chunk, 0)) > 0;) {
      got.append(chunk, static_cast<size_t>(n));
      if (got.size() % (256 << 10) < sizeof chunk)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  SimpleTCP tcp;
  ASSERT_EQ(tcp.Open("127.0.0.1", peer.port()), 1);
  EXPECT_EQ(tcp.Send(job.data(), static_cast<int>(job.size())), static_cast<long>(job.size()));
  EXPECT_EQ(tcp.Close(), 1);
  peer.join();
  EXPECT_TRUE(got == job) << got.size();
  EXPECT_EQ(log(), Lines{});
}

TEST_F(SimpleTCPThreadTest, SendToAReaderThatStoppedTimesOutThenFindsItNotWritable) {
  std::promise<void> go;
  std::shared_future<void> started = go.get_future().share();
  Peer peer([started](int fd) {
    started.wait();
    readUntilClosed(fd);
  });
  const std::string job = pattern(64 << 20);
  SimpleTCP tcp;
  ASSERT_EQ(tcp.OpenTimeout("127.0.0.1", peer.port(), 0, 300), 1);
  const long sent = tcp.Send(job.data(), static_cast<int>(job.size()));
  EXPECT_GT(sent, 0);
  EXPECT_LT(sent, static_cast<long>(job.size()));
  EXPECT_EQ(tcp.GetLastError(), WSAETIMEDOUT);

  // The next Send finds the socket full: six waits for writability of the write time-out each,
  // one under a second included, then the time-out is the reason.
  tcp.SetTimeoutWrite(200);
  const auto start = Clock::now();
  EXPECT_EQ(tcp.Send(job.data(), 1000), 0);
  EXPECT_GE(msSince(start), 1150);
  EXPECT_LT(msSince(start), 5000);
  EXPECT_EQ(tcp.GetLastError(), WSAETIMEDOUT);
  EXPECT_EQ(log(), (Lines{"E send failed: 10060", "E FD_CLR error"}));
  go.set_value();
  EXPECT_EQ(tcp.Close(), 1);
}

// Fills the socket's buffers with raw non-blocking sends until nothing more fits; the bytes.
size_t fillUp(int fd) {
  static const std::string chunk(65536, 'f');
  size_t filled = 0;
  for (ssize_t n; (n = ::send(fd, chunk.data(), chunk.size(), MSG_DONTWAIT | MSG_NOSIGNAL)) > 0;)
    filled += static_cast<size_t>(n);
  return filled;
}

// A Send that begins while the device has not yet taken what came before waits for room, a
// write time-out under a second included, and goes on as the device reads.
TEST_F(SimpleTCPThreadTest, SendWithAShortWriteTimeoutWaitsForRoom) {
  std::promise<void> go;
  std::shared_future<void> started = go.get_future().share();
  size_t got = 0;
  Peer peer([started, &got](int fd) {
    started.wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    got = readUntilClosed(fd).size();
  });
  SimpleTCP tcp;
  ASSERT_EQ(tcp.OpenTimeout("127.0.0.1", peer.port(), 0, 500), 1);
  const size_t filled = fillUp(static_cast<int>(tcp.GetSocket()));
  go.set_value();
  const std::string job = pattern(4096);
  EXPECT_EQ(tcp.Send(job.data(), static_cast<int>(job.size())), 4096);
  EXPECT_EQ(tcp.GetLastError(), 0);
  EXPECT_EQ(tcp.Close(), 1);
  peer.join();
  EXPECT_EQ(got, filled + job.size());
  EXPECT_EQ(log(), Lines{});
}

// After a failed Send the device is known to be stuck: every close, and the destructor, resets
// the connection at once instead of waiting for the device to take what is left.
TEST_F(SimpleTCPThreadTest, ClosesAfterAFailedSendResetAtOnce) {
  struct Row {
    const char* what;
    long (SimpleTCP::*close)();  // null: the destructor
  } rows[] = {
      {"Close", &SimpleTCP::Close},
      {"CloseFast", &SimpleTCP::CloseFast},
      {"CloseNoShutdown", &SimpleTCP::CloseNoShutdown},
      {"destructor", nullptr},
  };
  for (const Row& row : rows) {
    std::promise<void> closed;
    std::shared_future<void> done = closed.get_future().share();
    int error = 0;
    Peer peer([done, &error](int fd) {
      done.wait_for(std::chrono::seconds(5));  // a device that stopped reading
      char chunk[65536];
      ssize_t n;
      while ((n = ::recv(fd, chunk, sizeof chunk, 0)) > 0) {
      }
      error = n < 0 ? errno : 0;
    });
    auto tcp = std::make_unique<SimpleTCP>();
    ASSERT_EQ(tcp->OpenTimeout("127.0.0.1", peer.port(), 500, 50), 1);
    fillUp(static_cast<int>(tcp->GetSocket()));
    EXPECT_EQ(tcp->Send("x", 1), 0) << row.what;
    EXPECT_EQ(tcp->GetLastError(), WSAETIMEDOUT) << row.what;
    const auto start = Clock::now();
    if (row.close) {
      EXPECT_EQ(((*tcp).*row.close)(), 1) << row.what;
      EXPECT_EQ(tcp->IsClosed(), 1) << row.what;
    }
    tcp.reset();
    EXPECT_LT(msSince(start), 1000) << row.what;
    closed.set_value();
    peer.join();
    EXPECT_EQ(error, ECONNRESET) << row.what;
  }
}

// A signal handler that does nothing: the signal only interrupts the thread's waits.
void ignoreSignal(int) {}

// A host's timer signal every 100 ms (restarting calls or not) does not stretch the 1,000 ms
// time-outs of a receive from a silent peer or a send to a reader that stopped: each ends after
// about its time-out with 10060, as without the signal.
TEST_F(SimpleTCPThreadTest, SignalsDoNotStretchTheTimeouts) {
  struct Row {
    const char* what;
    int flags;
    bool send;
  } rows[] = {{"recv, SA_RESTART", SA_RESTART, false},
              {"recv", 0, false},
              {"send, SA_RESTART", SA_RESTART, true},
              {"send", 0, true}};
  const std::string job = pattern(64 << 20);
  for (const Row& row : rows) {
    struct sigaction action {
    }, previous{};
    action.sa_handler = ignoreSignal;
    action.sa_flags = row.flags;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(::sigaction(SIGUSR2, &action, &previous), 0);
    std::promise<void> done;
    std::shared_future<void> finished = done.get_future().share();
    Peer peer([finished](int fd) {
      finished.wait();  // reads nothing until the transfer has ended
      readUntilClosed(fd);
    });
    SimpleTCP tcp;
    ASSERT_EQ(tcp.OpenTimeout("127.0.0.1", peer.port(), 1000, 1000), 1);
    tcp.SetSkipWaitInRead(1);
    const pthread_t self = ::pthread_self();
    std::atomic<bool> stop{false};
    std::thread timer([&] {
      // Gives up after 20 s, so that a failure ends the test instead of hanging it.
      for (int i = 0; i < 200 && !stop; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!stop) ::pthread_kill(self, SIGUSR2);
      }
    });
    const auto start = Clock::now();
    char buf[16];
    const long got = row.send ? tcp.Send(job.data(), static_cast<int>(job.size()))
                              : tcp.Recv(buf, sizeof buf, 1);
    const long long took = msSince(start);
    stop = true;
    timer.join();
    done.set_value();
    EXPECT_LT(took, row.send ? 15000 : 5000) << row.what;
    if (!row.send) {
      EXPECT_EQ(got, 0) << row.what;
    }
    EXPECT_EQ(tcp.GetLastError(), WSAETIMEDOUT) << row.what;
    tcp.CloseNoShutdown();
    ::sigaction(SIGUSR2, &previous, nullptr);
  }
}

TEST_F(SimpleTCPThreadTest, SendToAPeerThatClosedFailsWithoutRaisingSigpipe) {
  Peer peer([](int) {});
  SimpleTCP tcp;
  ASSERT_EQ(tcp.Open("127.0.0.1", peer.port()), 1);
  peer.join();
  const std::string job = pattern(32 << 20);
  EXPECT_LT(tcp.Send(job.data(), static_cast<int>(job.size())), static_cast<long>(job.size()));
  EXPECT_EQ(tcp.GetLastError(), WSAECONNRESET);
  EXPECT_EQ(log(), Lines{"E send failed: 10054"});
  EXPECT_EQ(tcp.CloseNoShutdown(), 1);
}

TEST_F(SimpleTCPThreadTest, RecvReturnsAfterFourReadsOfAPeerSendingPieces) {
  // One piece every 250 ms: each read gets one, with the 100 ms pause between reads.
  Peer peer([](int fd) {
    for (char c = 'a'; c < 'f'; ++c) {
      const std::string piece(10, c);
      ::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL);
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
  });
  SimpleTCP tcp;
  ASSERT_EQ(tcp.Open("127.0.0.1", peer.port()), 1);
  tcp.SetSkipWaitInRead(1);
  char buf[1000];
  ASSERT_EQ(tcp.Recv(buf, sizeof buf, 0), 40);
  EXPECT_EQ(std::string(buf, 40), std::string(10, 'a') + std::string(10, 'b') +
                                      std::string(10, 'c') + std::string(10, 'd'));
  ASSERT_EQ(tcp.Recv(buf, sizeof buf, 1), 10);  // returns on the first data
  EXPECT_EQ(std::string(buf, 10), std::string(10, 'e'));
  EXPECT_EQ(tcp.Close(), 1);
  EXPECT_EQ(log(), Lines{});
}

TEST_F(SimpleTCPThreadTest, RecvFromAPeerThatClosedGivesWhatCameThenMinusOneOnce) {
  Peer peer([](int fd) { ::send(fd, "abc", 3, MSG_NOSIGNAL); });
  SimpleTCP tcp;
  ASSERT_EQ(tcp.Open("127.0.0.1", peer.port()), 1);
  peer.join();
  char buf[100];
  const auto start = Clock::now();
  ASSERT_EQ(tcp.Recv(buf, sizeof buf, 0), 3);  // after the 500 ms wait: "abc", then the end
  EXPECT_GE(msSince(start), 500);
  EXPECT_EQ(std::string(buf, 3), "abc");
  EXPECT_EQ(tcp.GetLastError(), -1);
  EXPECT_EQ(tcp.GetLastError(), 0);
  EXPECT_EQ(log(), Lines{"E closed"});
  EXPECT_EQ(tcp.Close(), 1);
}

// The usual end of a job: Send, Shutdown (the job's end), read the device's answer, Close after
// the device closed. Close must not fail on the shutdown the connection already had.
TEST_F(SimpleTCPThreadTest, CloseAfterShutdownAndThePeersCloseClosesCleanly) {
  for (const bool fast : {false, true}) {
    SCOPED_TRACE(fast ? "CloseFast" : "Close");
    Peer peer([](int fd) {
      readUntilClosed(fd);
      ::send(fd, "OK", 2, MSG_NOSIGNAL);
    });
    SimpleTCP tcp;
    ASSERT_EQ(tcp.Open("127.0.0.1", peer.port()), 1);
    ASSERT_EQ(tcp.Send("job", 3), 3);
    ASSERT_EQ(tcp.Shutdown(), 1);
    char answer[8] = {};
    tcp.SetSkipWaitInRead(1);
    EXPECT_EQ(tcp.Recv(answer, 7, 0), 2);
    EXPECT_STREQ(answer, "OK");
    peer.join();
    (void)tcp.GetLastError();
    EXPECT_EQ(fast ? tcp.CloseFast() : tcp.Close(), 1);
    EXPECT_EQ(tcp.IsClosed(), 1);
    for (const std::string& line : log())
      EXPECT_EQ(line.find("shutdown failed"), std::string::npos);
  }
}

TEST_F(SimpleTCPThreadTest, FailedRecvRecordsTheErrorAndLogsAllButABadBuffer) {
  auto reset = [](int fd) {
    const linger hard{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  };
  struct Row {
    const char* what;
    std::function<void(int)> peer;
    int readMs;
    bool nullBuffer;
    int error;
    Lines lines;
  } rows[] = {
      {"silent peer",
       [](int fd) { readUntilClosed(fd); },
       200,
       false,
       WSAETIMEDOUT,
       {"E read failed: 10060"}},
      {"reset", reset, 0, false, WSAECONNRESET, {"E read failed: 10054"}},
      {"bad buffer",
       [](int fd) {
         ::send(fd, "x", 1, 0);
         readUntilClosed(fd);
       },
       0,
       true,
       WSAEFAULT,
       {}},
  };
  size_t seen = 0;
  for (const Row& row : rows) {
    Peer peer(row.peer);
    SimpleTCP tcp;
    ASSERT_EQ(tcp.OpenTimeout("127.0.0.1", peer.port(), row.readMs, 0), 1);
    char buf[16];
    EXPECT_EQ(tcp.Recv(row.nullBuffer ? nullptr : buf, sizeof buf, 0), 0) << row.what;
    EXPECT_EQ(tcp.GetLastError(), row.error) << row.what;
    tcp.CloseNoShutdown();
    const Lines all = log();
    EXPECT_EQ(Lines(all.begin() + static_cast<long>(seen), all.end()), row.lines) << row.what;
    seen = all.size();
  }
}

TEST_F(SimpleTCPThreadTest, CloseDrainsAPeerThatKeepsSendingWithinTheReceiveTimeout) {
  // A peer that sends on for 300 ms after it saw the end of the job, then closes.
  std::atomic<bool> sawEndOfJob{false};
  Peer finishing([&sawEndOfJob](int fd) {
    const std::string chunk(1024, 's');
    Clock::time_point endSeen{};
    for (;;) {
      char c;
      if (!sawEndOfJob && ::recv(fd, &c, 1, MSG_DONTWAIT) == 0) {
        sawEndOfJob = true;
        endSeen = Clock::now();
      }
      if (sawEndOfJob && msSince(endSeen) > 300) return;
      if (::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) < 0) return;
    }
  });
  SimpleTCP tcp;
  ASSERT_EQ(tcp.Open("127.0.0.1", finishing.port()), 1);
  auto start = Clock::now();
  EXPECT_EQ(tcp.Close(), 1);
  EXPECT_GE(msSince(start), 300);
  EXPECT_EQ(tcp.IsClosed(), 1);
  EXPECT_EQ(tcp.GetLastError(), 0);
  finishing.join();
  EXPECT_TRUE(sawEndOfJob);

  // One that never stops: the drain ends after the receive time-out.
  Peer endless([](int fd) {
    const std::string chunk(1024, 's');
    while (::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) > 0) {
    }
  });
  ASSERT_EQ(tcp.OpenTimeout("127.0.0.1", endless.port(), 400, 0), 1);
  start = Clock::now();
  EXPECT_EQ(tcp.Close(), 1);
  EXPECT_GE(msSince(start), 400);
  EXPECT_LT(msSince(start), 3000);
  EXPECT_EQ(tcp.IsClosed(), 1);
  EXPECT_EQ(tcp.GetLastError(), WSAETIMEDOUT);
  EXPECT_EQ(log(), Lines{});
}

TEST_F(SimpleTCPThreadTest, TheThreeClosesEndTheConnection) {
  struct Row {
    const char* what;
    long (SimpleTCP::*close)();
  } rows[] = {
      {"Close", &SimpleTCP::Close},
      {"CloseFast", &SimpleTCP::CloseFast},
      {"CloseNoShutdown", &SimpleTCP::CloseNoShutdown},
  };
  for (const Row& row : rows) {
    // The peer answers nothing and closes only once it saw the end, so Close waits for it;
    // CloseFast gives up after 100 ms.
    std::atomic<bool> ended{false};
    Peer peer([&ended](int fd) { ended = sawEnd(fd); });
    SimpleTCP tcp;
    ASSERT_EQ(tcp.Open("127.0.0.1", peer.port()), 1);
    const auto start = Clock::now();
    EXPECT_EQ((tcp.*row.close)(), 1) << row.what;
    EXPECT_LT(msSince(start), 2000) << row.what;
    EXPECT_EQ(tcp.IsClosed(), 1) << row.what;
    EXPECT_EQ((tcp.*row.close)(), 1) << row.what;  // a second close does nothing
    peer.join();
    EXPECT_TRUE(ended) << row.what;
  }
  EXPECT_EQ(log(), Lines{});
}

TEST_F(SimpleTCPThreadTest, ACloseWhoseShutdownFailsKeepsTheSocketUntilTheDestructor) {
  Peer peer([](int fd) {
    const linger hard{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  });
  int fd = -1;
  {
    SimpleTCP tcp;
    ASSERT_EQ(tcp.Open("127.0.0.1", peer.port()), 1);
    peer.join();
    fd = static_cast<int>(tcp.GetSocket());
    char c;
    tcp.SetSkipWaitInRead(1);
    EXPECT_EQ(tcp.Recv(&c, 1, 1), 0);  // sees the reset
    EXPECT_EQ(tcp.Close(), -1);
    EXPECT_EQ(tcp.IsClosed(), 0);
  }
  errno = 0;
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);  // the destructor released it
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(log(), (Lines{"E read failed: 10054", "E shutdown failed with error: 10057",
                          "E shutdown failed with error: 10057"}));
}

TEST_F(SimpleTCPThreadTest, CopiesShareTheConnectionThroughDescriptorsOfTheirOwn) {
  std::string got;
  Peer peer([&got](int fd) { got = readUntilClosed(fd); });
  SimpleTCP tcp;
  ASSERT_EQ(tcp.Open("127.0.0.1", peer.port()), 1);
  {
    SimpleTCP copy(tcp);
    SimpleTCP assigned;
    assigned = tcp;
    EXPECT_NE(copy.GetSocket(), tcp.GetSocket());
    EXPECT_NE(assigned.GetSocket(), tcp.GetSocket());
    EXPECT_EQ(copy.Send("one ", 4), 4);
    EXPECT_EQ(copy.CloseNoShutdown(), 1);
    EXPECT_EQ(assigned.CloseNoShutdown(), 1);
  }
  EXPECT_EQ(tcp.Send("two", 3), 3);
  EXPECT_EQ(tcp.Close(), 1);
  peer.join();
  EXPECT_EQ(got, "one two");
}

TEST_F(SimpleTCPThreadTest, OpeningAgainReleasesTheSocketHeldBefore) {
  std::atomic<bool> firstEnded{false};
  std::atomic<int> accepted{0};
  Peer peer(
      [&](int fd) {
        if (++accepted == 1) firstEnded = sawEnd(fd);
      },
      2);
  SimpleTCP tcp;
  ASSERT_EQ(tcp.Open("127.0.0.1", peer.port()), 1);
  ASSERT_EQ(tcp.Open("127.0.0.1", peer.port()), 1);
  EXPECT_EQ(tcp.CloseNoShutdown(), 1);
  peer.join();
  EXPECT_TRUE(firstEnded);
}

}  // namespace
