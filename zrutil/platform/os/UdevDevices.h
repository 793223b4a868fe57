// UdevDevices: the present devices udev knows that match a subsystem, a property or the start of
// their device node, with what their USB device tells of itself (maker, model, serial number).
//
//   std::vector<zr::platform::UdevDevice> found;
//   zr::platform::UdevDevices::find({"usbmisc", "", "", "/dev/usb/lp"}, found);
#pragma once
/// \file
/// \ingroup layer_platform

#include <string>
#include <vector>

#include "zrutil/platform/base/ZRExport.h"

namespace zr::platform {

/// Which devices UdevDevices::find lists; an empty field matches anything.
/// \ingroup layer_platform
struct UdevQuery {
  std::string subsystem;   ///< "usbmisc"
  std::string property;    ///< a udev property that must be set ...
  std::string value;       ///< ... to this value
  std::string nodePrefix;  ///< the device node starts with this ("/dev/usb/lp")
};

/// One present device with a device node.
/// \ingroup layer_platform
struct UdevDevice {
  std::string node;    ///< "/dev/usb/lp0"
  std::string maker;   ///< of the USB device it belongs to; empty when nobody says
  std::string model;   ///< the product name
  std::string serial;  ///< the serial number
  std::string usbId;   ///< vendor and product ids, "1209:0001"; empty outside USB
};

/// The device enumeration through libudev, loaded when first asked for (the library does not
/// need libudev to load).
/// \ingroup layer_platform
class ZR_API UdevDevices {
 public:
  /// Appends the present devices that match `query` and have a device node, in udev's order
  /// (by their place in /sys). Devices that cannot be read are skipped. 0, or errno when udev
  /// cannot be asked at all (`found` is then unchanged): ELIBACC when libudev, opened on the
  /// first call, cannot be loaded (reported once through DiagnosticSink).
  [[nodiscard]] static int find(const UdevQuery& query, std::vector<UdevDevice>& found);
};

}  // namespace zr::platform
