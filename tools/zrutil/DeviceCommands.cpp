// zrutil devices: the USB output devices the library finds, in its order, with what udev knows
// of each, so that a user can pick the path to send to (or see why none is listed).
#include <vector>

#include "Tool.h"
#include "ToolArgs.h"
#include "zrutil/comm/SimpleUSB.h"

namespace tool {

int runDevices(const std::vector<std::string>& args) {
  if (wantsHelp(args)) return help("devices");
  ToolArgs a(args, {}, {"--json"});
  if (!a.ok()) return usage("devices", a.error());
  if (!a.positional().empty()) return usage("devices", "takes no arguments");
  std::vector<SimpleUSB::PortInfo> ports;
  SimpleUSB::getPortsInfo(ports);
  DumpNode report("devices", 0, false);
  for (const SimpleUSB::PortInfo& p : ports) {
    report.child(DumpNode("device", 0, false))
        .add("path", utf8(p.path.GetString()))
        .add("type", p.type == 1 ? "tagged" : "printer")
        .add("maker", utf8(p.maker.GetString()))
        .add("model", utf8(p.model.GetString()))
        .add("serial", utf8(p.serial.GetString()))
        .add("usb-id", utf8(p.usbId.GetString()));
  }
  print(report, a.has("--json"));
  return kOk;
}

}  // namespace tool
