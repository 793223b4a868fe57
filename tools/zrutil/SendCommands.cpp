// zrutil send and zrutil receive: files to a device as the print server sends them, and a sink
// that stores what arrives, serving its connections at once, for trying a set-up without a
// device.
#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Tool.h"
#include "ToolArgs.h"
#include "UsbSend.h"
#include "zrutil/comm/UTSimpleTCP.h"
#include "zrutil/platform/os/FileSystem.h"
#include "zrutil/platform/os/Socket.h"
#include "zrutil/platform/os/UniqueFd.h"

using zr::platform::Socket;
using zr::platform::UniqueFd;

namespace tool {
namespace {

constexpr size_t kChunk = 1 << 20;           // bytes per Send, so that progress can be shown
constexpr long kMaxAnswer = 16 << 20;        // --read
constexpr int kMaxTimeoutSeconds = 2000000;  // fits the transport's milliseconds
constexpr std::chrono::milliseconds kStopCheck{200};  // how often the sink looks for a stop
constexpr size_t kMaxOpen = 64;  // connections the sink serves at once; more wait to be accepted

// Where `send` delivers: the scheme, and for tcp the host and port.
struct Target {
  std::string text;    // as given
  std::string scheme;  // lower case
  std::string rest;    // after "scheme:" and "//"
  std::string host;    // tcp: a name or an address (an IPv6 one without its brackets)
  unsigned port = 0;
};

struct SendOptions {
  int timeoutMs = 30000;
  long answerBytes = 0;        // --read
  DumpNode* report = nullptr;  // --json: each file's node goes here instead of a line
};

bool parseNumber(const std::string& text, long min, long max, long& value) {
  const char* end = text.data() + text.size();
  const auto [at, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && at == end && value >= min && value <= max;
}

// The one parser of targets: "scheme:..." with the scheme's own part checked for tcp.
bool parseTarget(const std::string& text, Target& target, std::string& error) {
  target = Target();
  target.text = text;
  const size_t colon = text.find(':');
  bool schemeOk =
      colon != std::string::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(text[0]));
  for (size_t i = 0; schemeOk && i < colon; ++i) {
    const char c = text[i];
    schemeOk = std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  }
  if (!schemeOk) {
    error = "expected a target such as tcp://HOST:PORT, not '" + text + "'";
    return false;
  }
  for (size_t i = 0; i < colon; ++i) {
    target.scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
  }
  target.rest = text.substr(colon + 1);
  if (target.rest.rfind("//", 0) == 0) target.rest.erase(0, 2);
  if (target.scheme != "tcp") return true;

  std::string hostPort = target.rest;
  if (!hostPort.empty() && hostPort.back() == '/') hostPort.pop_back();
  size_t portAt;
  if (!hostPort.empty() && hostPort[0] == '[') {
    const size_t close = hostPort.find(']');
    if (close == std::string::npos || close + 1 >= hostPort.size() || hostPort[close + 1] != ':') {
      error = "expected tcp://[IPV6]:PORT, not '" + text + "'";
      return false;
    }
    target.host = hostPort.substr(1, close - 1);
    portAt = close + 2;
  } else {
    const size_t last = hostPort.rfind(':');
    if (last == std::string::npos || hostPort.find(':') != last) {
      error = "expected tcp://HOST:PORT (an IPv6 address in brackets), not '" + text + "'";
      return false;
    }
    target.host = hostPort.substr(0, last);
    portAt = last + 1;
  }
  long port = 0;
  if (target.host.empty() || !parseNumber(hostPort.substr(portAt), 1, 65535, port)) {
    error = "expected tcp://HOST:PORT with a port from 1 to 65535, not '" + text + "'";
    return false;
  }
  target.port = static_cast<unsigned>(port);
  return true;
}

// "connection refused (10061)"; a number without words stands alone.
std::string describe(int code) {
  const char* words = Socket::errorText(code);
  return *words ? std::string(words) + " (" + std::to_string(code) + ")"
                : "error " + std::to_string(code);
}

// Why an Open failed, from the error the transport recorded.
std::string openFailure(const Target& target, int code) {
  Socket::Address unused;
  if (code == WSAEINVAL && Socket::resolve(target.host.c_str(), target.port, unused) != 0) {
    return "unknown host " + target.host + " (" + std::to_string(code) + ")";
  }
  if (code == WSAEWOULDBLOCK) return "no connection within the time-out (10035)";
  return describe(code);
}

// One file over one connection: connect, send in chunks, read an answer if asked, close.
// Ends a failed job's connection at once: a reset (no linger) instead of a close that would
// wait, for the linger the connection was opened with, for data a stalled device never takes.
void abandon(SimpleTCP& tcp) {
  // Best effort: the close below ends the connection either way.
  if (!tcp.IsClosed())
    (void)zr::platform::Socket::setLinger(static_cast<int>(tcp.GetSocket()), true, 0);
  tcp.CloseNoShutdown();
}

int sendFileTcp(const Target& target, const std::string& path, const SendOptions& options) {
  FILE* f = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (!f) return fail(path, std::strerror(errno));
  const auto closeInput = [f] {
    if (f != stdin) std::fclose(f);
  };
  struct stat st {};
  const uint64_t total =
      fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;

  SimpleTCP tcp;
  if (!tcp.OpenTimeout2(target.host.c_str(), target.port, options.timeoutMs, options.timeoutMs, 0,
                        options.timeoutMs)) {
    closeInput();
    return fail(target.text, openFailure(target, tcp.GetLastError()));
  }
  std::vector<char> chunk(kChunk);
  uint64_t sent = 0;
  std::string problem;
  {
    ProgressBar bar(path, total, true);
    size_t n;
    while (problem.empty() && (n = std::fread(chunk.data(), 1, chunk.size(), f)) > 0) {
      const long done = tcp.Send(chunk.data(), static_cast<int>(n));
      sent += static_cast<uint64_t>(std::max(done, 0L));
      bar.update(sent);
      if (done != static_cast<long>(n)) {
        const int code = tcp.GetLastError();
        problem = "sent " + std::to_string(sent) + " bytes, then " +
                  (code != 0 ? describe(code) : "the device took no more data in time");
      }
    }
    if (problem.empty() && std::ferror(f)) problem = std::strerror(errno);
  }
  closeInput();
  if (!problem.empty()) {
    abandon(tcp);
    return fail(path, problem);
  }
  DumpNode* node = nullptr;
  if (options.report) {
    node = &options.report->child(DumpNode("file", 0, false));
    node->add("file", path).add("bytes", sent);
  } else {
    std::printf("%s: %llu bytes sent to %s\n", path.c_str(), static_cast<unsigned long long>(sent),
                target.text.c_str());
    std::fflush(stdout);  // told before the wait for an answer
  }
  if (options.answerBytes > 0) {
    std::vector<char> answer(static_cast<size_t>(options.answerBytes));
    const long got = tcp.Recv(answer.data(), static_cast<int>(answer.size()), 1);
    if (got <= 0) {
      const int code = tcp.GetLastError();
      abandon(tcp);
      return fail(
          target.text,
          "no answer after " + path + " (" + std::to_string(sent) + " bytes) was sent: " +
              (code == -1                                       ? std::string("the device closed")
               : code == WSAEWOULDBLOCK || code == WSAETIMEDOUT ? "nothing within the time-out"
                                                                : describe(code)));
    }
    if (node) {
      node->add("answer", std::string(answer.data(), static_cast<size_t>(got)));
    } else {
      std::fwrite(answer.data(), 1, static_cast<size_t>(got), stdout);
      std::fflush(stdout);
    }
  }
  if (tcp.Close() != 1) {
    const int code = tcp.GetLastError();
    abandon(tcp);
    return fail(target.text, "closing: " + describe(code));
  }
  return kOk;
}

int sendTcp(const Target& target, const std::vector<std::string>& files,
            const SendOptions& options) {
  int status = kOk;
  for (const std::string& file : files) {
    status = sendFileTcp(target, file, options);
    if (status != kOk) break;
  }
  if (options.report) print(*options.report, true);
  return status;
}

std::atomic<bool> g_stop{false};

void requestStop(int) {
  g_stop = true;
}

constexpr long kMaxNumber = 999999;

// The number of a name the sink gives: "NNNNNN.prn", "NNNNNN.prn.interrupted" or the
// temporary ".NNNNNN.prn.part"; 0 for any other name.
long numberOf(const std::string& name) {
  const bool part = !name.empty() && name[0] == '.';
  const std::string rest = part ? name.substr(1) : name;
  long n = 0;
  if (rest.size() < 10 || rest.compare(6, 4, ".prn") != 0 ||
      !parseNumber(rest.substr(0, 6), 1, kMaxNumber, n)) {
    return 0;
  }
  const std::string tail = rest.substr(10);
  return (part ? tail == ".part" : tail.empty() || tail == ".interrupted") ? n : 0;
}

// The number after the highest the folder holds (after 999999: 1 again).
long nextNumber(const std::string& dir) {
  std::vector<zr::platform::FileSystem::DirEntry> entries;
  long highest = 0;
  if (zr::platform::FileSystem::listDirectory(dir, entries, false) != 0) return 1;
  for (const auto& e : entries) highest = std::max(highest, numberOf(e.name));
  return highest % kMaxNumber + 1;
}

std::string numbered(const std::string& dir, long number, const char* prefix, const char* suffix) {
  char name[48];
  std::snprintf(name, sizeof name, "%s%06ld.prn%s", prefix, number, suffix);
  return dir + "/" + name;
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// A new temporary file for the next connection under the first number from `number` on
// (wrapping after 999999) whose names are all free; `number` is set to it. Null with errno set
// (EEXIST: every number is taken).
FILE* createNumbered(const std::string& dir, long& number, std::string& temp) {
  for (long tries = 0; tries < kMaxNumber; ++tries, number = number % kMaxNumber + 1) {
    if (exists(numbered(dir, number, "", "")) ||
        exists(numbered(dir, number, "", ".interrupted"))) {
      continue;
    }
    temp = numbered(dir, number, ".", ".part");
    FILE* f = std::fopen(temp.c_str(), "wbx");
    if (f || errno != EEXIST) return f;
  }
  errno = EEXIST;
  return nullptr;
}

using Clock = std::chrono::steady_clock;

// What the sink was asked for.
struct SinkOptions {
  std::string dir;
  std::string reply;
  long count = 0;  // connections to serve; 0 for no limit
  long idleSeconds = 60;
  bool json = false;  // each line a JSON object
};

// One open connection of the sink: its socket, the file that stores what it sends and how much
// of the reply it took. Owns both; finish() closes them, the destructor whatever is left.
struct Connection {
  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() {
    if (out) std::fclose(out);
  }

  UniqueFd fd;
  FILE* out = nullptr;
  long number = 0;
  std::string temp;  // where the bytes go while they arrive
  std::string path;  // the name the job gets as it ends
  Socket::Address peer;
  uint64_t stored = 0;
  size_t replied = 0;       // bytes of the reply sent
  Clock::time_point heard;  // when it last sent bytes, or connected
};

// Sends what the socket takes now of the rest of the reply, without waiting: a sender that does
// not read gets the rest as it makes room, and holds no other connection off. A send that fails
// drops the rest; the connection's next receive tells why it broke.
void sendReply(Connection& c, const std::string& reply) {
  while (c.replied < reply.size()) {
    size_t n = 0;
    const int err = Socket::send(c.fd.get(), reply.data() + c.replied, reply.size() - c.replied, n);
    if (err == WSAEWOULDBLOCK) return;
    if (err != 0) {
      c.replied = reply.size();
      return;
    }
    c.replied += n;
  }
}

// Ends `c`: closes its file and socket, gives the file its name and prints its line. A job
// its sender ended (`reason` empty) becomes NNNNNN.prn, so that a folder watcher sees it only
// whole; any other, NNNNNN.prn.interrupted, with the reason on its line. False with errno set
// when the file could not be closed or named.
bool finish(Connection& c, const std::string& reason, const SinkOptions& options) {
  const bool complete = reason.empty();
  bool ok = std::fclose(c.out) == 0;
  int err = errno;
  c.out = nullptr;
  c.fd.reset();
  // Another process may have taken the name meanwhile: the next free number then.
  long number = c.number;
  for (long tries = 0; tries < kMaxNumber; ++tries, number = number % kMaxNumber + 1) {
    c.path = numbered(options.dir, number, "", complete ? "" : ".interrupted");
    if (number != c.number &&
        (exists(numbered(options.dir, number, "", complete ? ".interrupted" : "")) ||
         exists(numbered(options.dir, number, ".", ".part")))) {
      continue;
    }
    const int renamed = zr::platform::FileSystem::renamePath(c.temp, c.path, false);
    if (renamed == EEXIST) continue;
    if (renamed != 0) {
      c.path = c.temp;
      if (ok) err = renamed;
      ok = false;
    }
    break;
  }
  if (options.json) {
    DumpNode line("job", 0, false);
    line.add("file", c.path).add("bytes", c.stored).add("from", Socket::addressText(c.peer));
    line.addBool("complete", complete);
    if (!complete) line.add("reason", reason);
    print(line, true);
  } else {
    std::printf("%s: %llu bytes from %s%s\n", c.path.c_str(),
                static_cast<unsigned long long>(c.stored), Socket::addressText(c.peer).c_str(),
                complete ? "" : (", interrupted: " + reason).c_str());
  }
  std::fflush(stdout);
  errno = err;
  return ok;
}

// Accepts the connections waiting on `listener`, up to kMaxOpen open, each with the next
// numbered file of the folder and the start of the reply. Closes `listener` (-1) once the
// count of connections is reached. kOk, or the failure it reported.
int acceptWaiting(UniqueFd& listener, const SinkOptions& options, long& number, long& accepted,
                  std::vector<std::unique_ptr<Connection>>& open) {
  while (listener && open.size() < kMaxOpen) {
    auto c = std::make_unique<Connection>();
    int fd = -1;
    int err = Socket::accept(listener.get(), fd, c->peer);
    c->fd.reset(fd);
    if (err == WSAEWOULDBLOCK) return kOk;
    if (err != 0) return fail("accept", describe(err));
    c->heard = Clock::now();
    if (++accepted == options.count) listener.reset();
    err = Socket::setBlocking(c->fd.get(), false);
    if (err != 0) return fail(Socket::addressText(c->peer), describe(err));
    c->out = createNumbered(options.dir, number, c->temp);
    if (!c->out) {
      if (errno == EEXIST) {
        return fail(options.dir, "no free number left: 000001.prn to 999999.prn are taken");
      }
      return fail(c->temp, std::strerror(errno));
    }
    c->number = number;
    c->path = c->temp;
    number = number % kMaxNumber + 1;
    // Written as it arrives, so that the count on its line is what the file holds.
    std::setvbuf(c->out, nullptr, _IONBF, 0);
    sendReply(*c, options.reply);
    open.push_back(std::move(c));
  }
  return kOk;
}

// Takes in what `c` sent, or ends it when the sender closed or its connection broke. kOk, or
// the failure to store it (its line printed first).
int serve(Connection& c, std::vector<char>& chunk, const SinkOptions& options) {
  size_t n = 0;
  const int err = Socket::receive(c.fd.get(), chunk.data(), chunk.size(), n);
  if (err == WSAEWOULDBLOCK) return kOk;
  if (err != 0) {
    if (!finish(c, describe(err), options)) return fail(c.path, std::strerror(errno));
    return kOk;
  }
  if (n == 0) {
    if (!finish(c, "", options)) return fail(c.path, std::strerror(errno));
    return kOk;
  }
  c.heard = Clock::now();
  const size_t written = std::fwrite(chunk.data(), 1, n, c.out);
  c.stored += written;
  if (written == n) return kOk;
  const std::string why = std::strerror(errno);
  finish(c, why, options);
  return fail(c.path, why);
}

// Serves the connections of `listener` at once, each into its own numbered file, until the
// count is reached and served, a stop is requested, or a file cannot be written. A stop or a
// failure ends the connections still open, each keeping what it sent and printing its line.
int serveAll(UniqueFd& listener, const SinkOptions& options) {
  const auto idle = std::chrono::seconds(options.idleSeconds);
  const std::string idleReason = "nothing sent for " + std::to_string(options.idleSeconds) + " s";
  std::vector<std::unique_ptr<Connection>> open;
  std::vector<pollfd> polled;
  std::vector<char> chunk(kChunk);
  long number = nextNumber(options.dir);
  long accepted = 0;
  int status = kOk;
  while (status == kOk && !g_stop && (listener || !open.empty())) {
    // Wait for bytes, room for the reply, or a new connection: until the first idle limit
    // runs out, and never so long that a stop request goes unseen.
    Clock::duration wait = kStopCheck;
    const Clock::time_point now = Clock::now();
    polled.clear();
    for (const auto& c : open) {
      wait = std::min(wait, c->heard + idle - now);
      const short events = c->replied < options.reply.size() ? POLLIN | POLLOUT : POLLIN;
      polled.push_back({c->fd.get(), events, 0});
    }
    const bool accepting = listener && open.size() < kMaxOpen;
    if (accepting) polled.push_back({listener.get(), POLLIN, 0});
    const long long waitMs = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
    if (::poll(polled.data(), polled.size(), static_cast<int>(std::max(waitMs, 0LL))) < 0) {
      if (errno == EINTR) continue;  // a stop request, seen by the loop's test
      status = fail("poll", std::strerror(errno));
      break;
    }
    for (size_t i = 0; i < open.size() && status == kOk; ++i) {
      Connection& c = *open[i];
      const short events = polled[i].revents;
      if (events & POLLOUT) sendReply(c, options.reply);
      if (events & (POLLIN | POLLHUP | POLLERR)) status = serve(c, chunk, options);
      if (c.fd && Clock::now() - c.heard >= idle && !finish(c, idleReason, options)) {
        status = fail(c.path, std::strerror(errno));
      }
    }
    std::erase_if(open, [](const auto& c) { return !c->fd; });
    if (status == kOk && accepting && (polled.back().revents & POLLIN)) {
      status = acceptWaiting(listener, options, number, accepted, open);
    }
  }
  for (const auto& c : open) {
    if (c->fd && !finish(*c, "the sink stopped", options) && status == kOk) {
      status = fail(c->path, std::strerror(errno));
    }
  }
  return status;
}

}  // namespace

int runSend(const std::vector<std::string>& args) {
  if (wantsHelp(args)) return help("send");
  ToolArgs a(args, {"--timeout", "--read"}, {"--json"});
  if (!a.ok()) return usage("send", a.error());
  if (a.positional().size() < 2) return usage("send", "expected a target and one or more files");
  SendOptions options;
  long value = 0;
  if (a.hasValue("--timeout")) {
    if (!parseNumber(a.value("--timeout"), 1, kMaxTimeoutSeconds, value)) {
      return usage("send", "--timeout is a whole number of seconds from 1 to 2000000");
    }
    options.timeoutMs = static_cast<int>(value * 1000);
  }
  if (a.hasValue("--read")) {
    if (!parseNumber(a.value("--read"), 1, kMaxAnswer, value)) {
      return usage("send", "--read is a byte count from 1 to 16777216");
    }
    options.answerBytes = value;
  }
  Target target;
  std::string error;
  if (!parseTarget(a.positional()[0], target, error)) return usage("send", error);
  const std::vector<std::string> files(a.positional().begin() + 1, a.positional().end());
  if (std::count(files.begin(), files.end(), "-") > 1) {
    return usage("send", "standard input (-) can be sent only once");
  }
  // Every file is found readable before the first is sent: a batch never stops halfway for a
  // file that was missing from the start.
  int unreadable = kOk;
  for (const std::string& file : files) {
    if (const std::string why = readError(file); !why.empty()) unreadable = fail(file, why);
  }
  if (unreadable != kOk) return unreadable;
  DumpNode report("send", 0, false);
  report.add("target", target.text);
  if (a.has("--json")) options.report = &report;
  // Each transport has its own sender; a new one is dispatched here by its scheme.
  if (target.scheme == "tcp") return sendTcp(target, files, options);
  if (target.scheme == "usb") {
    if (options.answerBytes > 0) return usage("send", "--read is for tcp:// targets");
    if (options.report) return usage("send", "--json is for tcp:// targets");
    UsbSendOptions usb;
    if (a.hasValue("--timeout")) usb.writeTimeoutMs = static_cast<unsigned>(options.timeoutMs);
    return sendUsb(target.text, files, usb);
  }
  return usage("send", "unknown scheme '" + target.scheme + "' (tcp://HOST:PORT or usb:PATH)");
}

int runReceive(const std::vector<std::string>& args) {
  if (wantsHelp(args)) return help("receive");
  ToolArgs a(args, {"--port", "--out", "--bind", "--count", "--idle", "--reply"}, {"--json"});
  if (!a.ok()) return usage("receive", a.error());
  if (!a.positional().empty()) return usage("receive", "takes no arguments besides its options");
  long port = 0;
  SinkOptions options;
  if (!a.hasValue("--port") || !parseNumber(a.value("--port"), 0, 65535, port)) {
    return usage("receive", "--port is a port from 0 (a free one) to 65535");
  }
  if (a.hasValue("--count") && !parseNumber(a.value("--count"), 1, 999999, options.count)) {
    return usage("receive", "--count is a number of connections from 1");
  }
  if (a.hasValue("--idle") &&
      !parseNumber(a.value("--idle"), 1, kMaxTimeoutSeconds, options.idleSeconds)) {
    return usage("receive", "--idle is a whole number of seconds from 1 to 2000000");
  }
  options.dir = a.value("--out");
  if (options.dir.empty()) return usage("receive", "expected --out DIR");
  zr::platform::FileSystem::EntryType type;
  if (!zr::platform::FileSystem::entryType(options.dir, type) ||
      type != zr::platform::FileSystem::EntryType::Directory) {
    return fail(options.dir, "not a folder");
  }
  const std::string bind = a.value("--bind", "0.0.0.0");
  options.reply = a.value("--reply");
  options.json = a.has("--json");

  Socket::Address at;
  int err = Socket::resolve(bind.c_str(), static_cast<unsigned>(port), at);
  if (err != 0) return fail(bind, "not an address to listen on (" + std::to_string(err) + ")");
  // Connections beyond those served at once wait in the backlog rather than being refused. The
  // listener does not block: an accept that finds the connection gone again returns at once
  // instead of holding the open connections off.
  int listening = -1;
  err = Socket::listen(at, static_cast<int>(kMaxOpen), listening);
  UniqueFd listener(listening);
  if (err == 0) err = Socket::setBlocking(listener.get(), false);
  if (err == 0) err = Socket::localAddress(listener.get(), at);
  if (err != 0) return fail(Socket::addressText(at), describe(err));

  struct sigaction stop {};
  stop.sa_handler = requestStop;  // no SA_RESTART: a wait ends at the signal
  sigemptyset(&stop.sa_mask);
  sigaction(SIGINT, &stop, nullptr);
  sigaction(SIGTERM, &stop, nullptr);
  if (options.json) {
    print(DumpNode("listening", 0, false).add("address", Socket::addressText(at)), true);
  } else {
    std::printf("listening on %s\n", Socket::addressText(at).c_str());
  }
  std::fflush(stdout);

  return serveAll(listener, options);
}

}  // namespace tool
