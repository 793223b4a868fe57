// zrutil prefs: the settings store of an application: list, show, export, import and delete
// items under "Preferences_x64" of its registry key, per user or (--machine) per machine.
#include "ArchiveDumper.h"
#include "Tool.h"
#include "ToolArgs.h"
#include "zrutil/platform/win/Registry.h"

namespace tool {

namespace {

// A registry key or value name cannot hold a backslash, and items are values below one key.
bool validName(const std::string& name) {
  // An empty name is rejected as well.
  return !name.empty() && name.find('\\') == std::string::npos;
}

}  // namespace

int runPrefs(const std::vector<std::string>& args) {
  if (wantsHelp(args)) return help("prefs");
  ToolArgs a(args, {"--app", "--profile"}, {"--machine", "--json"});
  if (!a.ok()) return usage("prefs", a.error());
  const auto& p = a.positional();
  if (p.empty()) return usage("prefs", "expected list, show, export, import or delete");
  const std::string& verb = p[0];
  // wanted counts the positional arguments including the verb: list takes 1, show and delete 2,
  // export and import 3. For example, "show Foo" gives 2, and an unknown verb gives 0.
  const size_t wanted = verb == "list"                         ? 1
                        : verb == "show" || verb == "delete"   ? 2
                        : verb == "export" || verb == "import" ? 3
                                                               : 0;
  if (wanted == 0) return usage("prefs", "unknown action '" + verb + "'");
  if (p.size() != wanted) return usage("prefs", "wrong number of arguments for " + verb);
  if (!a.hasValue("--app") || !a.hasValue("--profile")) {
    return usage("prefs", "--app KEY and --profile NAME name the application");
  }
  const std::string app = a.value("--app"), profile = a.value("--profile");
  if (!validName(app) || !validName(profile)) return usage("prefs", "names cannot hold '\\'");
  // Only verbs with wanted of 2 or more have an item name in p[1] to check.
  if (wanted >= 2 && !validName(p[1])) return usage("prefs", "bad item name '" + p[1] + "'");

  const HKEY root = a.has("--machine") ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  // For example, --app Tool --profile Default gives Software\Tool\Default\Preferences_x64 under
  // the chosen root.
  const std::u16string path =
      u"Software\\" + utf16(app) + u"\\" + utf16(profile) + u"\\Preferences_x64";
  const std::string where = zr::platform::registryPath(root) + ": " + utf8(path);
  HKEY key = nullptr;
  // Only import creates the key when it is missing. Every other verb fails on a missing key. All
  // verbs open it with full access, list included.
  LSTATUS status = verb == "import" ? RegCreateKeyEx(root, path.c_str(), 0, nullptr, 0,
                                                     KEY_ALL_ACCESS, nullptr, &key, nullptr)
                                    : RegOpenKeyEx(root, path.c_str(), 0, KEY_ALL_ACCESS, &key);
  if (status != ERROR_SUCCESS) return fail(where, zr::platform::registryStatusText(status));
  // Closes the key on every return from here on, including the failure returns.
  struct Closer {
    HKEY k;
    ~Closer() { RegCloseKey(k); }
  } closer{key};

  if (verb == "list") {
    std::vector<zr::platform::RegValueInfo> values;
    // The status is assigned inside the condition, and any nonzero status is a failure.
    if ((status = zr::platform::enumValues(key, values)))
      return fail(where, zr::platform::registryStatusText(status));
    std::vector<std::u16string> sections;
    if ((status = zr::platform::enumKeys(key, sections)))
      return fail(where, zr::platform::registryStatusText(status));
    DumpNode r("preferences", 0, false);
    r.add("key", utf8(path)).add("database", zr::platform::registryPath(root));
    for (const auto& v : values) {
      // Items are listed first with their byte sizes, then the subkeys as sections.
      r.child(DumpNode("item", 0, false)).add("name", utf8(v.name)).add("bytes", v.size);
    }
    for (const auto& s : sections) r.child(DumpNode("section", 0, false)).add("name", utf8(s));
    print(r, a.has("--json"));
    return kOk;
  }

  const std::u16string item = utf16(p[1]);
  if (verb == "import") {
    std::vector<unsigned char> bytes;
    std::string error;
    if (!readFile(p[2], bytes, error)) return fail(p[2], error);
    // 64 << 20 is 67108864 bytes. The check comes before the size is cast to unsigned for
    // RegSetValueEx.
    if (bytes.size() > (64u << 20)) return fail(p[2], "more than 64 MiB do not fit an item");
    status = RegSetValueEx(key, item.c_str(), 0, REG_BINARY, bytes.data(),
                           static_cast<unsigned>(bytes.size()));
    return status == ERROR_SUCCESS ? kOk : fail(where, zr::platform::registryStatusText(status));
  }
  if (verb == "delete") {
    status = RegDeleteValue(key, item.c_str());
    // The failure is reported against the item name, not the key path.
    return status == ERROR_SUCCESS ? kOk : fail(p[1], zr::platform::registryStatusText(status));
  }
  unsigned type = 0;
  std::vector<unsigned char> bytes;
  // Both show and export read the value first. A missing item fails here with the registry's
  // status text.
  if ((status = zr::platform::queryValue(key, item.c_str(), type, bytes))) {
    return fail(p[1], zr::platform::registryStatusText(status));
  }
  if (verb == "export") {
    std::string error;
    return writeFile(p[2], bytes, error) ? kOk : fail(p[2], error);
  }
  // show: the item decoded, with the class table kept beside it.
  const std::string className = p[1].substr(0, p[1].find('#'));
  DumpNode r("preference", 0, false);
  r.add("item", p[1]).add("key", utf8(path));
  ArchiveDumper dumper(bytes, false);
  try {
    std::vector<unsigned char> table;
    unsigned tableType = 0;
    // The class table is optional. When it cannot be read, the body is decoded without it.
    if (zr::platform::queryValue(key, utf16(className + "#ClassTable").c_str(), tableType, table) ==
        ERROR_SUCCESS) {
      r.child(dumper.readClassTable(table));
    }
    r.child(dumper.dumpBody(className));
  } catch (const ArchiveDumper::Error& e) {
    // The nodes decoded before the damage are printed first, then the failure line with the byte
    // offset and the archive's cause.
    print(r, a.has("--json"));
    return fail(p[1], "damaged at byte " + std::to_string(e.offset) + ": " + e.what() +
                          " (archive cause " + std::to_string(e.cause) + ")");
  }
  print(r, a.has("--json"));
  return kOk;
}

}  // namespace tool
