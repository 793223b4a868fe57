// SimpleUSB: raw bytes to and from USB output devices (printers, cutters) through their device
// nodes: the list of present devices, and an instance that opens one, sends a job in chunks with
// time-outs measured from the last progress, and reads the device's answers.
//
//   AStringArray ports;  SimpleUSB::getPortsList(ports);          // "/dev/usb/lp0", ...
//   SimpleUSB usb;
//   if (usb.OpenPort(ports[0]) && usb.sendToPort(job, size) == size) { ... }
#pragma once
/// \file
/// \ingroup layer_comm

#include <cstddef>
#include <vector>

#include "zrutil/collections/AStringArray.h"
#include "zrutil/core/AString.h"
#include "zrutil/platform/base/ZRExport.h"
#include "zrutil/platform/win/WinTypes.h"

/// One USB output device, open or not. Devices are the printer-class nodes /dev/usb/lp* and the
/// nodes an installation tags for the library with the udev property ZRUTIL_DEVICE=1 (see
/// examples/udev). Nothing throws or logs: results give the bytes moved, getLastError why a call
/// fell short. An instance is used by one thread at a time; transfers block it up to their
/// time-outs.
/// \ingroup layer_comm
class ZR_API SimpleUSB {
 public:
  /// The udev property, set to "1", that lists a device before the printer-class ones.
  static constexpr const char* kDeviceProperty = "ZRUTIL_DEVICE";

  /// One present device: its path and what udev knows of it (empty when nobody says).
  struct PortInfo {
    /// The device node, e.g. "/dev/usb/lp0": what OpenPort takes.
    AString path;
    int type = 0;  ///< 1: tagged with kDeviceProperty; 2: a printer-class device
    /// The maker's name as the device reports it to udev.
    AString maker, model, serial;
    /// \var model
    /// The model's name as the device reports it to udev.
    /// \var serial
    /// The serial number as the device reports it to udev.
    AString usbId;  ///< "1209:0001"
  };

  /// No device open.
  SimpleUSB() = default;
  /// The copy opens its own descriptor on the same device (closed when that fails), so each
  /// object closes only its own.
  SimpleUSB(const SimpleUSB& other);
  /// Closes this object's device, takes `other`'s time-outs and opens its own descriptor on
  /// `other`'s device (none when that fails).
  SimpleUSB& operator=(const SimpleUSB& other);
  /// Closes the device.
  virtual ~SimpleUSB();

  /// Appends the path of every present device: the tagged devices first, then the printer-class
  /// devices, each class in udev's order; a path is listed once. The array is not emptied
  /// first; devices that cannot be read are skipped. Always 1.
  static int getPortsList(AStringArray& paths);
  /// The same devices, in the same order, with their type and what udev knows of them.
  static int getPortsInfo(std::vector<PortInfo>& ports);

  /// Opens the character device at `path` for reading and writing, closing a device this object
  /// had open. The handle, or null (getLastError says why: EACCES when the user may not open
  /// it, ENODEV when the path is not a character device).
  HANDLE OpenPort(const AString& path);
  /// 1 when a device is open.
  int IsOpened() const { return m_hDevice != nullptr; }
  /// Closes the device, if one is open. Always 1.
  long Close();

  /// Writes `len` bytes in chunks of at most 1 MiB and returns how many the device took: `len`,
  /// or fewer when it took nothing for 40 s (the device stays open; ETIMEDOUT) or its writes
  /// failed for 10 s or beyond the write time-out (the device is then closed). 0 without a
  /// device.
  unsigned long sendToPort(const char* buf, unsigned long len);
  /// Waits `waitMs`, then polls for the device's answer with pauses of 200, 400, 600 and 800 ms
  /// (cut short by the read time-out) and returns the bytes of the first read that delivers,
  /// at most `len`; 0 when none came (ETIMEDOUT), the device is closed or reading fails.
  unsigned long getFromPort(char* buf, unsigned long len, unsigned long waitMs);

  /// Bounds getFromPort's polling, in ms; 0 (the default) leaves only the pauses.
  DWORD getReadTimeout() const { return m_readTimeout; }
  /// Sets the bound of getFromPort's polling, in ms; 0 leaves only the pauses.
  void setReadTimeout(DWORD ms) { m_readTimeout = ms; }
  /// Bounds sendToPort's retries of failing writes, in ms, when below 10 s; 0 (the default):
  /// 10 s.
  DWORD getWriteTimeout() const { return m_writeTimeout; }
  /// Sets the bound of sendToPort's retries, in ms; 0 or 10 s and above: 10 s.
  void setWriteTimeout(DWORD ms) { m_writeTimeout = ms; }

  /// Why the last OpenPort, sendToPort or getFromPort fell short, as an errno value; 0 after
  /// one that did all it was asked.
  int getLastError() const { return m_lastError; }

 private:
  HANDLE m_hDevice = nullptr;
  DWORD m_readTimeout = 0;
  DWORD m_writeTimeout = 0;
  int m_lastError = 0;
};

namespace zr::detail {

/// The time constants of SimpleUSB's transfers, in ms. A test seam: tests shorten them.
struct UsbTimings {
  long stallMs = 40000;    ///< a device that takes nothing this long ends a send
  long failMs = 10000;     ///< writes that fail this long end a send and close the device
  long retryMs = 100;      ///< the pause before a failed write is tried again
  long readPauseMs = 200;  ///< getFromPort's pauses are 1, 2, 3 and 4 times this
};
/// Installs `timings` for every SimpleUSB of the process; UsbTimings() restores the defaults.
ZR_API void setUsbTimings(const UsbTimings& timings);
/// Called with the length of each write sendToPort asks of the device (null removes it): a test
/// seam to see the chunks.
using UsbWriteHook = void (*)(size_t len);
ZR_API void setUsbWriteHook(UsbWriteHook hook);

}  // namespace zr::detail
