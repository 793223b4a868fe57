// SimpleTCP: a minimal TCP client for the connections of hosts to output devices: open a
// connection with optional time-outs, send a buffer, read what the device answers, close
// gracefully. Failures are logged through KX_LOG (source "UTSimpleTCP.cpp") and kept in m_error
// as Windows socket error numbers (WinSock.h).
//
//   SimpleTCP tcp;
//   if (!tcp.OpenTimeout2("192.168.1.20", 9100, 0, 0, 0, 5000)) return tcp.GetLastError();
//   tcp.Send(job, length);  tcp.Close();
#pragma once
/// \file
/// \ingroup layer_comm

#include "zrutil/platform/base/ZRExport.h"
#include "zrutil/platform/os/WinSock.h"

/// One connection, used by one thread at a time; nothing throws. Calls block up to their
/// time-outs. The time-outs are milliseconds read as the unsigned 32-bit counts Windows takes
/// (-1 waits about 49 days). A timed connect (m_connectTimeout > 0) puts the socket back into
/// blocking mode once connected, so Send, Recv and the closes behave the same after either
/// connect and the send and receive time-outs apply to them.
///
/// Open sets a linger of 180 s: a close waits up to that long for the data the device has not
/// yet taken. After a Send failed on the connection (the device stopped reading, or is gone) the
/// closes and the destructor reset it at once instead, dropping what was not delivered, so that
/// they never wait for a device that will not take it.
///
/// A copy (construction or assignment) refers to the same connection through a descriptor of
/// its own, so each object closes only its own; shutting down or closing the connection through
/// one ends it for both, as on Windows. An object assigned to, or opened again, first releases
/// the socket it held.
/// \ingroup layer_comm
class ZR_API SimpleTCP {
 public:
  /// No socket; all time-outs 0 (their defaults apply at open).
  SimpleTCP() = default;
  /// Takes `other`'s time-outs and last error and a descriptor of its own on `other`'s socket;
  /// without a socket when that fails (m_error set).
  SimpleTCP(const SimpleTCP& other);
  /// Closes this object's socket (Close), then copies as the copy constructor.
  SimpleTCP& operator=(const SimpleTCP& other);
  /// Closes an open socket with Close(); one that Close could not release is closed without
  /// shutdown, so that no descriptor is left behind.
  virtual ~SimpleTCP();

  /// Connects to `host` (a numeric IPv4 or IPv6 address, else a name, IPv4 preferred) at
  /// `port`: 1 connected, 0 failed (m_error, one log line). A name that does not resolve gives
  /// WSAEINVAL. A failure to set the time-outs or the linger leaves the unconnected socket
  /// open in the object until a close or the destructor.
  int Open(const char* host, unsigned int port);
  /// Stores the read and write time-outs, then Open.
  int OpenTimeout(const char* host, unsigned int port, int readMs, int writeMs);
  /// Stores the four time-outs (a connectMs above 0 selects the timed connect), then Open. A
  /// timed connect that runs out gives WSAEWOULDBLOCK in m_error; one refused gives
  /// WSAECONNREFUSED.
  int OpenTimeout2(const char* host, unsigned int port, int readMs, int writeMs, int spareMs,
                   int connectMs);

  /// Sends all `len` bytes: `len`; 0 without a socket, when it did not become writable in six
  /// waits of m_writeTimeout ms each (20 s for 0), or after 10 s without progress (m_error
  /// WSAETIMEDOUT for both); the bytes sent before a failure otherwise (m_error set). Never
  /// raises SIGPIPE. A failed send makes the closes reset the connection (see the class).
  long Send(const char* buf, int len);
  /// Reads into `buf`, after a 500 ms wait unless SetSkipWaitInRead. Returns the bytes read: at
  /// the first data with `returnOnData`, else after four reads or a full buffer (100 ms between
  /// reads); when the peer closed (m_error -1) or a read failed (m_error set when nothing was
  /// read), what came before.
  long Recv(char* buf, int len, int returnOnData);

  /// Store the time-out and apply it to an open socket at once: 1, or 0 when that failed.
  int SetTimeoutRead(int ms);
  /// The write time-out in ms, stored and applied as SetTimeoutRead: 1, or 0 when that failed.
  int SetTimeoutWrite(int ms);
  /// Non-zero: Recv reads at once instead of waiting 500 ms first.
  void SetSkipWaitInRead(int skip) { m_skipWaitInRead = skip; }

  /// Shuts down the sending direction: 1 (also without a socket), -1 when that failed.
  int Shutdown();
  /// Shuts down sending, reads and drops what the peer still sends until it closes, then
  /// closes: 1, -1 shutdown failed (socket kept), -2 close failed (socket kept). The drain ends
  /// after the receive time-out in all (m_error WSAETIMEDOUT), so a peer that never stops
  /// sending cannot hold it; the close then lingers for unsent data (see the class). After a
  /// failed Send, no shutdown and no drain: the connection is reset at once. After a successful
  /// Shutdown there is no second shutdown (the device may have closed meanwhile). 1 without a
  /// socket.
  long Close();
  /// As Close, but the drain is one read of at most 64 bytes with a 100 ms time-out; after a
  /// failed Send, a reset as Close.
  long CloseFast();
  /// Closes without shutdown or drain (a reset after a failed Send): 1, or -2 (socket kept).
  long CloseNoShutdown();

  /// m_error, which is then reset to 0.
  int GetLastError();
  /// 1 when the object holds no socket, else 0 (a socket the peer closed still counts).
  int IsClosed() const { return m_psocket == INVALID_SOCKET ? 1 : 0; }
  /// The socket descriptor, owned by this object; INVALID_SOCKET when there is none.
  SOCKET GetSocket() const { return m_psocket; }

  /// The socket descriptor, owned by this object; INVALID_SOCKET when there is none.
  SOCKET m_psocket = INVALID_SOCKET;
  int m_readTimeout = 0;     ///< ms; 0: 60,000 at open
  int m_writeTimeout = 0;    ///< ms; 0: 60,000 at open, 20 s for the wait in Send
  int m_spareTimeout = 0;    ///< kept and copied, no effect
  int m_connectTimeout = 0;  ///< ms; > 0 selects the timed connect
  /// Non-zero: Recv skips its 500 ms wait (SetSkipWaitInRead).
  int m_skipWaitInRead = 0;
  int m_error = 0;  ///< last Windows socket error number, or -1 for a failure without one

 private:
  int fd() const { return static_cast<int>(m_psocket); }
  void adopt(const SimpleTCP& other);
  void releaseQuietly();
  int closeDescriptor();
  long closeSocket();
  // The shutdown of Close and CloseFast: true when sent now or by an earlier Shutdown; a failure
  // is logged (as Shutdown does) and gives false.
  bool shutdownForClose();
  bool m_sendFailed = false;  // a Send failed on this socket: closing resets it
  bool m_shutDown = false;    // Shutdown has ended the sending side of this socket
};
