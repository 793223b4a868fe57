// WinSock: the Windows socket names that code ported from Windows compares against: the handle
// type, its "no socket" value, the failure result of socket calls and the Windows socket error
// numbers (WSAE...), with their Windows values. The transports report errors with these
// numbers, whatever the Linux error was (zr::platform::Socket::winsockError maps them).
//
//   if (tcp.GetLastError() == WSAECONNREFUSED) retryLater();
#pragma once
/// \file
/// \ingroup layer_platform

#include <cstdint>

/// A socket handle; the transports keep a Linux descriptor in it.
using SOCKET = std::uint64_t;
/// The "no socket" value of a SOCKET.
inline constexpr SOCKET INVALID_SOCKET = ~static_cast<SOCKET>(0);
/// The result of a socket call that failed; the error number says why.
inline constexpr int SOCKET_ERROR = -1;

/// \name Socket error numbers
/// The Windows numbers the transports report, each with the Linux errors that map to it.
///@{

/// A blocking call was interrupted (EINTR).
inline constexpr int WSAEINTR = 10004;
/// A bad descriptor (EBADF).
inline constexpr int WSAEBADF = 10009;
/// Permission denied (EACCES, EPERM).
inline constexpr int WSAEACCES = 10013;
/// A bad address (EFAULT).
inline constexpr int WSAEFAULT = 10014;
/// An invalid argument (EINVAL); also a host name that is empty or cannot be resolved, or a
/// port above 65,535.
inline constexpr int WSAEINVAL = 10022;
/// Too many open files (EMFILE, ENFILE).
inline constexpr int WSAEMFILE = 10024;
/// A non-blocking call would block, or a connect is under way (EWOULDBLOCK, EINPROGRESS).
inline constexpr int WSAEWOULDBLOCK = 10035;
/// A blocking operation is in progress; no Linux error maps to it.
inline constexpr int WSAEINPROGRESS = 10036;
/// An operation is already in progress (EALREADY).
inline constexpr int WSAEALREADY = 10037;
/// Not a socket (ENOTSOCK).
inline constexpr int WSAENOTSOCK = 10038;
/// A destination address is required (EDESTADDRREQ).
inline constexpr int WSAEDESTADDRREQ = 10039;
/// The message is too long (EMSGSIZE).
inline constexpr int WSAEMSGSIZE = 10040;
/// The wrong protocol for the socket type (EPROTOTYPE).
inline constexpr int WSAEPROTOTYPE = 10041;
/// The protocol option is not available (ENOPROTOOPT).
inline constexpr int WSAENOPROTOOPT = 10042;
/// The protocol is not supported (EPROTONOSUPPORT).
inline constexpr int WSAEPROTONOSUPPORT = 10043;
/// The socket type is not supported (ESOCKTNOSUPPORT).
inline constexpr int WSAESOCKTNOSUPPORT = 10044;
/// The operation is not supported (EOPNOTSUPP).
inline constexpr int WSAEOPNOTSUPP = 10045;
/// The protocol family is not supported (EPFNOSUPPORT).
inline constexpr int WSAEPFNOSUPPORT = 10046;
/// The address family is not supported (EAFNOSUPPORT).
inline constexpr int WSAEAFNOSUPPORT = 10047;
/// The address is in use (EADDRINUSE).
inline constexpr int WSAEADDRINUSE = 10048;
/// The address is not available (EADDRNOTAVAIL).
inline constexpr int WSAEADDRNOTAVAIL = 10049;
/// The network is down (ENETDOWN).
inline constexpr int WSAENETDOWN = 10050;
/// The network is unreachable (ENETUNREACH).
inline constexpr int WSAENETUNREACH = 10051;
/// The network dropped the connection (ENETRESET).
inline constexpr int WSAENETRESET = 10052;
/// The connection was aborted on this side (ECONNABORTED).
inline constexpr int WSAECONNABORTED = 10053;
/// The peer reset the connection or is gone (ECONNRESET, EPIPE).
inline constexpr int WSAECONNRESET = 10054;
/// No buffer space or memory (ENOBUFS, ENOMEM).
inline constexpr int WSAENOBUFS = 10055;
/// The socket is already connected (EISCONN).
inline constexpr int WSAEISCONN = 10056;
/// The socket is not connected (ENOTCONN).
inline constexpr int WSAENOTCONN = 10057;
/// The socket was shut down (ESHUTDOWN).
inline constexpr int WSAESHUTDOWN = 10058;
/// Too many references (ETOOMANYREFS).
inline constexpr int WSAETOOMANYREFS = 10059;
/// Timed out (ETIMEDOUT, and a blocking transfer whose send or receive time-out ran out).
inline constexpr int WSAETIMEDOUT = 10060;
/// The peer refused the connection (ECONNREFUSED).
inline constexpr int WSAECONNREFUSED = 10061;
/// Too many symbolic links (ELOOP).
inline constexpr int WSAELOOP = 10062;
/// A name is too long (ENAMETOOLONG).
inline constexpr int WSAENAMETOOLONG = 10063;
/// The host is down (EHOSTDOWN).
inline constexpr int WSAEHOSTDOWN = 10064;
/// The host is unreachable (EHOSTUNREACH).
inline constexpr int WSAEHOSTUNREACH = 10065;
/// A folder is not empty (ENOTEMPTY).
inline constexpr int WSAENOTEMPTY = 10066;
/// Too many users (EUSERS).
inline constexpr int WSAEUSERS = 10068;
/// The disk quota is exceeded (EDQUOT).
inline constexpr int WSAEDQUOT = 10069;
/// A stale file handle (ESTALE).
inline constexpr int WSAESTALE = 10070;
/// The object is remote (EREMOTE).
inline constexpr int WSAEREMOTE = 10071;
///@}
