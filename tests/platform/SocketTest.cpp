// The socket layer's own rules: errno to Windows socket error numbers and words, and name
// resolution (numeric addresses without a look-up, IPv4 first, bad targets refused).
#include "zrutil/platform/os/Socket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cerrno>
#include <string>

using zr::platform::Socket;

namespace {

TEST(SocketTest, ErrnoMapsToTheWindowsNumbersThatHostsCompare) {
  const struct {
    int err, code;
  } rows[] = {
      {0, 0},
      {EINVAL, WSAEINVAL},
      {EFAULT, WSAEFAULT},
      {EWOULDBLOCK, WSAEWOULDBLOCK},
      {EINPROGRESS, WSAEWOULDBLOCK},  // a non-blocking connect under way
      {ECONNRESET, WSAECONNRESET},
      {EPIPE, WSAECONNRESET},
      {ECONNABORTED, WSAECONNABORTED},
      {ENOTCONN, WSAENOTCONN},
      {ETIMEDOUT, WSAETIMEDOUT},
      {ECONNREFUSED, WSAECONNREFUSED},
      {EHOSTUNREACH, WSAEHOSTUNREACH},
      {EMFILE, WSAEMFILE},
      {EIO, -1},  // no Windows socket error
  };
  // Zero maps to zero, so success stays success, and EPIPE shares WSAECONNRESET with ECONNRESET.
  for (const auto& row : rows) EXPECT_EQ(Socket::winsockError(row.err), row.code) << row.err;
  EXPECT_STREQ(Socket::errorText(WSAECONNREFUSED), "connection refused");
  EXPECT_STREQ(Socket::errorText(WSAETIMEDOUT), "timed out");
  EXPECT_STREQ(Socket::errorText(WSAEWOULDBLOCK), "operation would block");
  // An unknown number yields an empty string, not null; EXPECT_STREQ tells the two apart.
  EXPECT_STREQ(Socket::errorText(12345), "");
}

// IPv6 text puts the address in brackets before the port. A port above 65535, an empty or null
// host and an unknown name are each refused with WSAEINVAL, and only names are looked up.
TEST(SocketTest, NumericAddressesNeedNoLookUpAndNamesPreferIPv4) {
  const struct {
    const char* host;
    unsigned port;
    int result;
    bool lookedUp;
    const char* text;
  } rows[] = {
      {"127.0.0.1", 9100, 0, false, "127.0.0.1:9100"},
      {"10.1.2.3", 0, 0, false, "10.1.2.3:0"},
      {"::1", 515, 0, false, "[::1]:515"},
      {"localhost", 65535, 0, true, "127.0.0.1:65535"},
      {"no-such-printer.invalid", 9100, WSAEINVAL, true, ""},
      {"127.0.0.1", 65536, WSAEINVAL, false, ""},
      {"", 9100, WSAEINVAL, false, ""},
      {nullptr, 9100, WSAEINVAL, false, ""},
  };
  for (const auto& row : rows) {
    Socket::Address at;
    // The flag starts as the opposite of the expected value, so a resolve that never sets it fails
    // the check.
    bool lookedUp = !row.lookedUp;
    EXPECT_EQ(Socket::resolve(row.host, row.port, at, &lookedUp), row.result) << row.host;
    EXPECT_EQ(lookedUp, row.lookedUp) << (row.host ? row.host : "null");
    // A refused target leaves the text empty, as for a freshly made address.
    EXPECT_EQ(Socket::addressText(at), row.text);
  }
}

}  // namespace
