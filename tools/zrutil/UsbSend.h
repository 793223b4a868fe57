// UsbSend: sends files to a USB output device for `zrutil send usb:...`, with a progress bar on
// a terminal for large files and the failures named in words.
//
//   tool::UsbSendOptions options;
//   return tool::sendUsb("usb:/dev/usb/lp0", {"job.prn"}, options);
#pragma once

#include <string>
#include <vector>

namespace tool {

struct UsbSendOptions {
  /// Bounds the retries of a device whose writes fail, in ms; 0: the library's 10 s.
  unsigned writeTimeoutMs = 0;
  /// Show a progress bar on standard error for files of 4 MiB and more, when it is a terminal.
  bool progress = true;
};

/// Sends each file, whole and in order, to the device `target` names: "usb:PATH", or "usb:" for
/// the only device present. Returns the tool's exit status (kOk, kFailure, kUsage) and says on
/// standard error what went wrong: a device the user may not open names the group to join.
int sendUsb(const std::string& target, const std::vector<std::string>& files,
            const UsbSendOptions& options = {});

/// Why opening a USB device failed, in words, from the errno value SimpleUSB gives.
std::string usbOpenError(const std::string& path, int error);

}  // namespace tool
