// UdevDevices: an enumeration with libudev. The text of a device comes from the USB device it
// hangs under (its "manufacturer", "product" and "serial" files), else from the properties
// udev's rules gave the device itself. libudev is opened on the first enumeration.
#include "zrutil/platform/os/UdevDevices.h"

#include <libudev.h>

#include <cerrno>
#include <memory>

#include "zrutil/platform/os/internal/LazyLibrary.h"

namespace zr::platform {

namespace {

#define ZR_UDEV_FUNCTIONS(X)                       \
  X(udev_new)                                      \
  X(udev_unref)                                    \
  X(udev_enumerate_new)                            \
  X(udev_enumerate_unref)                          \
  X(udev_enumerate_add_match_subsystem)            \
  X(udev_enumerate_add_match_property)             \
  X(udev_enumerate_scan_devices)                   \
  X(udev_enumerate_get_list_entry)                 \
  X(udev_list_entry_get_next)                      \
  X(udev_list_entry_get_name)                      \
  X(udev_device_new_from_syspath)                  \
  X(udev_device_unref)                             \
  X(udev_device_get_devnode)                       \
  X(udev_device_get_parent_with_subsystem_devtype) \
  X(udev_device_get_sysattr_value)                 \
  X(udev_device_get_property_value)

ZR_LAZY_API(UdevApi, ZR_UDEV_FUNCTIONS);

// libudev, loaded once; null when it cannot be loaded, which is reported once.
const UdevApi* udevApi() {
  static const zr::detail::LazyLibrary<UdevApi> library(
      ZRUTIL_UDEV_SONAME, "zrutil devices: libudev", "no USB device is listed");
  return library.api();
}

// Only objects made through the loaded library are freed here.
struct UdevFree {
  void operator()(udev* u) const { udevApi()->udev_unref(u); }
  void operator()(udev_enumerate* e) const { udevApi()->udev_enumerate_unref(e); }
  void operator()(udev_device* d) const { udevApi()->udev_device_unref(d); }
};
template <class T>
using UdevPtr = std::unique_ptr<T, UdevFree>;

std::string text(const char* s) {
  return s ? std::string(s) : std::string();
}

// The first of the USB device's file and the device's own property that says something.
std::string describe(const UdevApi& lib, udev_device* usb, const char* attribute, udev_device* dev,
                     const char* property) {
  std::string s = usb ? text(lib.udev_device_get_sysattr_value(usb, attribute)) : std::string();
  return s.empty() ? text(lib.udev_device_get_property_value(dev, property)) : s;
}

}  // namespace

int UdevDevices::find(const UdevQuery& query, std::vector<UdevDevice>& found) {
  const UdevApi* api = udevApi();
  if (!api) return ELIBACC;
  const UdevApi& lib = *api;
  UdevPtr<udev> context(lib.udev_new());
  if (!context) return errno ? errno : ENOMEM;
  UdevPtr<udev_enumerate> scan(lib.udev_enumerate_new(context.get()));
  if (!scan) return errno ? errno : ENOMEM;
  if (!query.subsystem.empty()) {
    lib.udev_enumerate_add_match_subsystem(scan.get(), query.subsystem.c_str());
  }
  if (!query.property.empty()) {
    lib.udev_enumerate_add_match_property(scan.get(), query.property.c_str(), query.value.c_str());
  }
  if (const int err = lib.udev_enumerate_scan_devices(scan.get()); err < 0) return -err;

  std::vector<UdevDevice> matched;
  for (udev_list_entry* entry = lib.udev_enumerate_get_list_entry(scan.get()); entry;
       entry = lib.udev_list_entry_get_next(entry)) {
    UdevPtr<udev_device> dev(
        lib.udev_device_new_from_syspath(context.get(), lib.udev_list_entry_get_name(entry)));
    if (!dev) continue;
    const std::string node = text(lib.udev_device_get_devnode(dev.get()));
    if (node.empty() || node.compare(0, query.nodePrefix.size(), query.nodePrefix) != 0) continue;
    // Owned by `dev`: not unreferenced here.
    udev_device* usb =
        lib.udev_device_get_parent_with_subsystem_devtype(dev.get(), "usb", "usb_device");
    UdevDevice d;
    d.node = node;
    d.maker = describe(lib, usb, "manufacturer", dev.get(), "ID_VENDOR");
    d.model = describe(lib, usb, "product", dev.get(), "ID_MODEL");
    d.serial = describe(lib, usb, "serial", dev.get(), "ID_SERIAL_SHORT");
    if (usb) {
      const std::string vendor = text(lib.udev_device_get_sysattr_value(usb, "idVendor"));
      const std::string product = text(lib.udev_device_get_sysattr_value(usb, "idProduct"));
      if (!vendor.empty() && !product.empty()) d.usbId = vendor + ":" + product;
    }
    matched.push_back(std::move(d));
  }
  found.insert(found.end(), matched.begin(), matched.end());
  return 0;
}

}  // namespace zr::platform
