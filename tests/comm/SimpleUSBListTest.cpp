// SimpleUSB's device list against fake devices in a umockdev test bed: the printer-class nodes,
// devices tagged for the library, and devices that cannot be read or opened.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <umockdev.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "zrutil/collections/AStringArray.h"
#include "zrutil/comm/SimpleUSB.h"

namespace {

// umockdev's test bed works through its preload library, which redirects /sys and /dev. A
// test started without it runs again in a child process that has it (after a sanitizer runtime,
// which must stay first in the list of loaded libraries) and takes the child's verdict; the
// other suites of this binary keep the real /dev.
bool preloaded() {
  return dlopen("libumockdev-preload.so.0", RTLD_NOW | RTLD_NOLOAD) != nullptr;
}

void runInPreloadedChild() {
  std::string preload;
  for (const char* runtime : {"__asan_init", "__tsan_init"}) {
    Dl_info info{};
    void* symbol = dlsym(RTLD_DEFAULT, runtime);
    if (symbol && dladdr(symbol, &info) && info.dli_fname &&
        std::string(info.dli_fname).find(".so") != std::string::npos) {
      preload = std::string(info.dli_fname) + ":";
    }
  }
  preload += "libumockdev-preload.so.0";
  if (const char* old = std::getenv("LD_PRELOAD"); old && *old) preload += std::string(":") + old;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter =
      std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    setenv("LD_PRELOAD", preload.c_str(), 1);
    execl("/proc/self/exe", "/proc/self/exe", filter.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the test failed under umockdev's preload library (status " << status << ")";
}

// One fake device: a USB device with the node under it, or a node without a USB device.
struct FakeDevice {
  const char* subsystem;
  const char* name;
  const char* node;  ///< DEVNAME, relative to /dev; null: no node
  bool tagged;       ///< carries ZRUTIL_DEVICE=1
  bool unreadable;   ///< its uevent file is gone: udev cannot read it
};

class SimpleUSBListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (preloaded()) m_bed = umockdev_testbed_new();
  }
  void TearDown() override {
    if (m_bed) g_object_unref(m_bed);
  }

  // Adds `d` under a USB device of its own; the USB device's text is numbered after `d`.
  void add(const FakeDevice& d) {
    const std::string usbName = std::string("usb-") + d.name;
    const std::string maker = std::string("Maker of ") + d.name;
    gchar* usb = umockdev_testbed_add_device(m_bed, "usb", usbName.c_str(), nullptr, "idVendor",
                                             "1209", "idProduct", "0001", "manufacturer",
                                             maker.c_str(), "product", "Model X", "serial", "SN42",
                                             nullptr, "DEVTYPE", "usb_device", nullptr);
    std::vector<const char*> props;
    if (d.node) {
      props.insert(props.end(), {"DEVNAME", d.node, "MAJOR", "180", "MINOR", "0"});
    }
    if (d.tagged) props.insert(props.end(), {SimpleUSB::kDeviceProperty, "1"});
    props.push_back(nullptr);
    gchar* sys = umockdev_testbed_add_devicev(m_bed, d.subsystem, d.name, usb, nullptr,
                                              const_cast<gchar**>(props.data()));
    ASSERT_NE(sys, nullptr) << d.name;
    if (d.unreadable) {
      gchar* root = umockdev_testbed_get_root_dir(m_bed);
      ASSERT_EQ(unlink((std::string(root) + sys + "/uevent").c_str()), 0) << d.name;
      g_free(root);
    }
    g_free(sys);
    g_free(usb);
  }

  UMockdevTestbed* m_bed = nullptr;
};

TEST_F(SimpleUSBListTest, ListsTaggedDevicesThenPrintersAndSkipsWhatCannotBeRead) {
  if (!m_bed) return runInPreloadedChild();
  const FakeDevice lp0{"usbmisc", "lp0", "usb/lp0", false, false};
  const FakeDevice lp1{"usbmisc", "lp1", "usb/lp1", false, false};
  const FakeDevice hiddev{"usbmisc", "hiddev0", "usb/hiddev0", false, false};
  const FakeDevice cutter{"tty", "ttyACM0", "ttyACM0", true, false};
  const FakeDevice plainTty{"tty", "ttyACM1", "ttyACM1", false, false};
  const FakeDevice taggedPrinter{"usbmisc", "lp2", "usb/lp2", true, false};
  const FakeDevice unreadable{"tty", "ttyACM2", "ttyACM2", true, true};
  const FakeDevice nodeless{"tty", "ttyACM3", nullptr, true, false};
  const struct {
    const char* what;
    std::vector<FakeDevice> devices;
    std::vector<std::string> paths;  // after the array's "kept" entry
  } rows[] = {
      {"none present", {}, {}},
      {"one printer", {lp0}, {"/dev/usb/lp0"}},
      {"several printers, not other usbmisc nodes",
       {lp1, hiddev, lp0},
       {"/dev/usb/lp0", "/dev/usb/lp1"}},
      {"a tagged device comes first", {lp0, plainTty, cutter}, {"/dev/ttyACM0", "/dev/usb/lp0"}},
      {"a tagged printer is listed once", {taggedPrinter, lp0}, {"/dev/usb/lp2", "/dev/usb/lp0"}},
      {"unreadable and nodeless devices are skipped",
       {unreadable, nodeless, lp0},
       {"/dev/usb/lp0"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    umockdev_testbed_clear(m_bed);
    for (const FakeDevice& d : row.devices) add(d);
    AStringArray paths;
    paths.Add("kept");
    EXPECT_EQ(SimpleUSB::getPortsList(paths), 1);
    std::vector<std::string> got;
    for (int i = 0; i < paths.GetSize(); ++i) got.push_back(AString::ToUtf8(paths.GetAt(i)));
    std::vector<std::string> want{"kept"};
    want.insert(want.end(), row.paths.begin(), row.paths.end());
    EXPECT_EQ(got, want);
  }
}

TEST_F(SimpleUSBListTest, InfoTellsTypeAndWhatTheUsbDeviceSays) {
  if (!m_bed) return runInPreloadedChild();
  add({"tty", "ttyACM0", "ttyACM0", true, false});
  add({"usbmisc", "lp0", "usb/lp0", false, false});
  std::vector<SimpleUSB::PortInfo> ports;
  EXPECT_EQ(SimpleUSB::getPortsInfo(ports), 1);
  ASSERT_EQ(ports.size(), 2u);
  const struct {
    const char* path;
    int type;
    const char* maker;
  } want[] = {{"/dev/ttyACM0", 1, "Maker of ttyACM0"}, {"/dev/usb/lp0", 2, "Maker of lp0"}};
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(AString::ToUtf8(ports[i].path), want[i].path);
    EXPECT_EQ(ports[i].type, want[i].type);
    EXPECT_EQ(AString::ToUtf8(ports[i].maker), want[i].maker);
    EXPECT_EQ(AString::ToUtf8(ports[i].model), "Model X");
    EXPECT_EQ(AString::ToUtf8(ports[i].serial), "SN42");
    EXPECT_EQ(AString::ToUtf8(ports[i].usbId), "1209:0001");
  }
}

}  // namespace
