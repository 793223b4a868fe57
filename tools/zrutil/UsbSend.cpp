// UsbSend: a file goes to the device in blocks, so that a progress bar can follow it and a job
// of any size needs no more memory than one block.
#include "UsbSend.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Tool.h"
#include "zrutil/collections/AStringArray.h"
#include "zrutil/comm/SimpleUSB.h"

namespace tool {

namespace {

// 4 << 20 is 4 MiB (4,194,304 bytes); the buffer is allocated once in sendUsb and reused for every
// file.
constexpr size_t kBlock = 4u << 20;  // one sendToPort call

// The group that owns the device node, for the permission hint; it falls back to "lp" when the
// node cannot be stat'ed, its group has no entry, or the group is gid 0.
std::string groupOf(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return "lp";
  const group* g = getgrgid(st.st_gid);
  return g && g->gr_gid != 0 ? g->gr_name : "lp";
}

// The device's path from "usb:PATH", or the only device present for "usb:".
bool resolve(const std::string& target, std::string& path, std::string& error) {
  // "usb:/dev/usb/lp0" gives "/dev/usb/lp0", a target without the prefix is used as it stands, and
  // "usb:" alone leaves the path empty, so the device list is asked.
  path = target.compare(0, 4, "usb:") == 0 ? target.substr(4) : target;
  if (!path.empty()) return true;
  AStringArray ports;
  SimpleUSB::getPortsList(ports);
  if (ports.GetSize() == 1) {
    path = utf8(ports.GetAt(0).GetString());
    return true;
  }
  if (ports.GetSize() == 0) {
    error = "no USB device found (see zrutil devices)";
    return false;
  }
  // Several devices fail too, and each one is listed as "usb:PATH" so that it can be passed back
  // as the target.
  error = "several USB devices; name one:";
  for (int i = 0; i < ports.GetSize(); ++i) error += " usb:" + utf8(ports.GetAt(i).GetString());
  return false;
}

std::string describeShortSend(int error, unsigned long long sent, unsigned long long total) {
  const std::string count =
      std::to_string(sent) + " of " + std::to_string(total) + " bytes were sent";
  if (error == ETIMEDOUT) {
    return "the device took nothing for 40 s (offline, paused or out of media?); " + count;
  }
  return std::string("the device failed (") + std::strerror(error) + ") and was closed; " + count;
}

}  // namespace

// Turns the errno of a failed open into advice; ENOENT and ENXIO both get the unplugged hint.
std::string usbOpenError(const std::string& path, int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return "permission denied: add the user to the group " + groupOf(path);
    case ENOENT:
    case ENXIO:
      return "no such device (unplugged or switched off?)";
    case ENODEV:
      return "not a device";
    case EBUSY:
      return "the device is in use by another program";
    default:
      return std::strerror(error);
  }
}

int sendUsb(const std::string& target, const std::vector<std::string>& files,
            const UsbSendOptions& options) {
  if (files.empty()) return usage("send", "expected the files to send");
  std::string path, error;
  if (!resolve(target, path, error)) return fail(target, error);
  SimpleUSB usb;
  // The write timeout is set before the port is opened.
  usb.setWriteTimeout(options.writeTimeoutMs);
  if (!usb.OpenPort(AString(utf16(path).c_str()))) {
    return fail(path, usbOpenError(path, usb.getLastError()));
  }
  std::vector<char> block(kBlock);
  for (const std::string& file : files) {
    FILE* f = file == "-" ? stdin : std::fopen(file.c_str(), "rb");
    if (!f) return fail(file, std::strerror(errno));
    const auto closeInput = [f] {
      if (f != stdin) std::fclose(f);
    };
    struct stat st {};
    // Only a regular file has a known size; a pipe or standard input gives 0, which is under the
    // 64 MiB threshold, so no bar is shown.
    const unsigned long long total = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode)
                                         ? static_cast<unsigned long long>(st.st_size)
                                         : 0;
    unsigned long long done = 0;
    size_t n;
    ProgressBar bar(file, total, options.progress);
    while ((n = std::fread(block.data(), 1, block.size(), f)) > 0) {
      const unsigned long sent = usb.sendToPort(block.data(), n);
      done += sent;
      // A short count from sendToPort means that the device stopped taking data; the input is
      // closed and the run ends, and any files after this one are not sent.
      if (sent < n) {
        closeInput();
        return fail(
            path, file + ": " +
                      describeShortSend(usb.getLastError(), done, total ? total : done + n - sent));
      }
      bar.update(done);
    }
    const bool failed = std::ferror(f) != 0;
    // errno is saved before closeInput, since fclose may change it.
    const int err = errno;
    closeInput();
    if (failed) return fail(file, std::strerror(err));
  }
  return kOk;
}

}  // namespace tool
