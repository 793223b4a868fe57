// UdevDevices: an enumeration with libudev. The text of a device comes from the USB device it
// hangs under (its "manufacturer", "product" and "serial" files), else from the properties
// udev's rules gave the device itself.
#include "zrutil/platform/UdevDevices.h"

#include <libudev.h>

#include <cerrno>
#include <memory>

namespace zr::platform {

namespace {

struct UdevFree {
  void operator()(udev* u) const { udev_unref(u); }
  void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
  void operator()(udev_device* d) const { udev_device_unref(d); }
};
template <class T>
using UdevPtr = std::unique_ptr<T, UdevFree>;

std::string text(const char* s) {
  return s ? std::string(s) : std::string();
}

// The first of the USB device's file and the device's own property that says something.
std::string describe(udev_device* usb, const char* attribute, udev_device* dev,
                     const char* property) {
  std::string s = usb ? text(udev_device_get_sysattr_value(usb, attribute)) : std::string();
  return s.empty() ? text(udev_device_get_property_value(dev, property)) : s;
}

}  // namespace

int UdevDevices::find(const UdevQuery& query, std::vector<UdevDevice>& found) {
  UdevPtr<udev> context(udev_new());
  if (!context) return errno ? errno : ENOMEM;
  UdevPtr<udev_enumerate> scan(udev_enumerate_new(context.get()));
  if (!scan) return errno ? errno : ENOMEM;
  if (!query.subsystem.empty()) {
    udev_enumerate_add_match_subsystem(scan.get(), query.subsystem.c_str());
  }
  if (!query.property.empty()) {
    udev_enumerate_add_match_property(scan.get(), query.property.c_str(), query.value.c_str());
  }
  if (const int err = udev_enumerate_scan_devices(scan.get()); err < 0) return -err;

  std::vector<UdevDevice> matched;
  udev_list_entry* entry;
  udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(scan.get())) {
    UdevPtr<udev_device> dev(
        udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
    if (!dev) continue;
    const std::string node = text(udev_device_get_devnode(dev.get()));
    if (node.empty() || node.compare(0, query.nodePrefix.size(), query.nodePrefix) != 0) continue;
    // Owned by `dev`: not unreferenced here.
    udev_device* usb =
        udev_device_get_parent_with_subsystem_devtype(dev.get(), "usb", "usb_device");
    UdevDevice d;
    d.node = node;
    d.maker = describe(usb, "manufacturer", dev.get(), "ID_VENDOR");
    d.model = describe(usb, "product", dev.get(), "ID_MODEL");
    d.serial = describe(usb, "serial", dev.get(), "ID_SERIAL_SHORT");
    if (usb) {
      const std::string vendor = text(udev_device_get_sysattr_value(usb, "idVendor"));
      const std::string product = text(udev_device_get_sysattr_value(usb, "idProduct"));
      if (!vendor.empty() && !product.empty()) d.usbId = vendor + ":" + product;
    }
    matched.push_back(std::move(d));
  }
  found.insert(found.end(), matched.begin(), matched.end());
  return 0;
}

}  // namespace zr::platform
