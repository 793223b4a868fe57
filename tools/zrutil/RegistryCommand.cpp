// zrutil registry: the registry store as Windows' `reg` command shows and moves it: query a key
// (its values and subkeys), import a .reg file (with a dry run), export a key with everything
// below it as a .reg file that the Windows registry editor imports.
#include "Tool.h"
#include "ToolArgs.h"
#include "zrutil/platform/win/Registry.h"
#include "zrutil/settings/ARegistryFile.h"

namespace tool {

namespace {

using zr::platform::RegEdit;
using zr::platform::RegEditResult;

// Each byte becomes two lower-case hex digits, pairs separated by one space: bytes 0a ff give "0a
// ff", and no bytes give an empty string.
std::string hexBytes(const std::vector<unsigned char>& data) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : data) {
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// The value decoded by its type where its bytes fit the type, else as hex.
DumpNode valueNode(const zr::platform::RegTreeValue& v) {
  DumpNode n("value", 0, false);
  n.add("name", utf8(v.name))
      .add("type", ARegistryFile::typeName(v.type))
      .add("size", v.data.size());
  const std::vector<unsigned char>& d = v.data;
  // Byte pairs are read as little-endian UTF-16 units, so bytes 41 00 42 00 give u"AB"; a trailing
  // odd byte is dropped here, but `units` is then false and the value falls through to hex.
  std::u16string text(d.size() / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<char16_t>(d[2 * i] | (d[2 * i + 1] << 8));
  }
  const bool units = d.size() % 2 == 0;
  if ((v.type == REG_SZ || v.type == REG_EXPAND_SZ || v.type == REG_LINK) && units) {
    // Only one terminating zero unit is removed; any zero units before it stay in the text.
    if (!text.empty() && text.back() == u'\0') text.pop_back();
    n.add("text", utf8(text));
  } else if (v.type == REG_MULTI_SZ && units) {
    // Each text ends in a zero unit; an empty text (two zero units) ends the list.
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != u'\0') continue;
      // Units after the last zero unit are never emitted, so a list missing its final terminator
      // loses its last text.
      if (i == start) break;
      n.child(DumpNode("string", 0, false)).add("text", utf8(text.substr(start, i - start)));
      start = i + 1;
    }
  } else if ((v.type == REG_DWORD || v.type == REG_DWORD_BIG_ENDIAN) && d.size() == 4) {
    uint32_t x = 0;
    for (int i = 0; i < 4; ++i) {
      // REG_DWORD takes the bytes least significant first and the big-endian type takes them in
      // reverse: bytes 12 34 56 78 give 0x78563412 as REG_DWORD and 0x12345678 as
      // REG_DWORD_BIG_ENDIAN.
      x |= uint32_t{d[v.type == REG_DWORD ? i : 3 - i]} << 8 * i;
    }
    n.add("number", x);
  } else if (v.type == REG_QWORD && d.size() == 8) {
    uint64_t x = 0;
    // REG_QWORD is always read least significant byte first.
    for (int i = 0; i < 8; ++i) x |= uint64_t{d[i]} << 8 * i;
    n.add("number", x);
  } else {
    // This branch covers every other type, plus string, DWORD and QWORD values whose byte count
    // does not fit their type.
    n.add("hex", hexBytes(d));
  }
  return n;
}

const char* actionName(RegEdit::Kind kind) {
  switch (kind) {
    case RegEdit::createKey:
      return "create-key";
    case RegEdit::deleteKey:
      return "delete-key";
    case RegEdit::setValue:
      return "set-value";
    case RegEdit::deleteValue:
      return "delete-value";
  }
  // Reached only for a kind missing from the switch.
  return "";
}

const char* outcomeName(RegEditResult::Outcome outcome) {
  switch (outcome) {
    case RegEditResult::created:
      return "created";
    case RegEditResult::existed:
      return "existed";
    case RegEditResult::deleted:
      return "deleted";
    case RegEditResult::absent:
      return "absent";
    case RegEditResult::added:
      return "added";
    case RegEditResult::changed:
      return "changed";
    case RegEditResult::unchanged:
      return "unchanged";
  }
  // Reached only for an outcome missing from the switch.
  return "";
}

// Only these four outcomes count toward the import's total; existed, absent and unchanged leave
// the registry as it was.
bool changes(RegEditResult::Outcome outcome) {
  return outcome == RegEditResult::created || outcome == RegEditResult::deleted ||
         outcome == RegEditResult::added || outcome == RegEditResult::changed;
}

// The key named on the command line, as `reg` takes it ("HKCU\Software\Acme").
bool keyArgument(const std::string& arg, HKEY& root, std::u16string& path) {
  // A false result is reported by the callers as a name outside HKCU and HKLM.
  return ARegistryFile::splitKeyName(utf16(arg), root, path);
}

int query(const std::string& name, bool recursive, bool json) {
  HKEY root = nullptr;
  std::u16string path;
  if (!keyArgument(name, root, path)) {
    return usage("registry", "'" + name + "' is not a key of HKCU or HKLM");
  }
  std::vector<zr::platform::RegTreeKey> tree;
  // Any nonzero status fails the query; only ERROR_FILE_NOT_FOUND gets words of its own.
  if (LSTATUS status = zr::platform::readTree(root, path.c_str(), tree)) {
    return fail(name, status == ERROR_FILE_NOT_FOUND ? "no such key"
                                                     : "registry status " + std::to_string(status));
  }
  // The key's full name, such as the root name plus "\Software\Acme"; an empty path names the root
  // alone.
  const std::u16string top = ARegistryFile::rootName(root) + (path.empty() ? u"" : u"\\" + path);
  DumpNode r("registry", 0, false);
  r.add("database", zr::platform::registryPath(root));
  for (const zr::platform::RegTreeKey& k : tree) {
    // In the tree, an empty path stands for the queried key itself, and the other paths are
    // relative to it.
    if (!recursive && !k.path.empty()) {
      // Only the key's own subkeys are named, as `reg query` without /s does.
      if (k.path.find(u'\\') == std::u16string::npos) {
        r.child(DumpNode("subkey", 0, false)).add("name", utf8(top + u"\\" + k.path));
      }
      continue;
    }
    DumpNode& key = r.child(DumpNode("key", 0, false));
    key.add("name", utf8(k.path.empty() ? top : top + u"\\" + k.path));
    for (const zr::platform::RegTreeValue& v : k.values) key.child(valueNode(v));
  }
  print(r, json);
  return kOk;
}

int import(const std::string& file, bool dryRun, bool json) {
  std::vector<ARegistryFile::Change> changed;
  std::string error;
  // On failure, `error` holds the reason and nothing is printed but that.
  if (!ARegistryFile::importFile(file, dryRun, changed, error)) return fail(file, error);
  DumpNode r("import", 0, false);
  r.add("file", file).addBool("dry-run", dryRun);
  size_t count = 0;
  for (const ARegistryFile::Change& c : changed) {
    DumpNode& n = r.child(DumpNode("change", 0, false));
    n.add("line", c.line).add("action", actionName(c.kind)).add("key", utf8(c.key));
    if (c.kind == RegEdit::setValue || c.kind == RegEdit::deleteValue) n.add("name", utf8(c.name));
    if (c.kind == RegEdit::setValue) n.add("type", ARegistryFile::typeName(c.type));
    n.add("outcome", outcomeName(c.result.outcome));
    // Counts of removed keys and values are shown only when a key was actually deleted.
    if (c.kind == RegEdit::deleteKey && c.result.outcome == RegEditResult::deleted) {
      n.add("keys", c.result.keys).add("values", c.result.values);
    }
    if (changes(c.result.outcome)) ++count;
  }
  // In a dry run the same count is labelled as what would change.
  r.add(dryRun ? "would-change" : "changed", count);
  print(r, json);
  return kOk;
}

}  // namespace

int runRegistry(const std::vector<std::string>& args) {
  if (wantsHelp(args)) return help("registry");
  ToolArgs a(args, {}, {"--json", "--dry-run", "--recursive"});
  if (!a.ok()) return usage("registry", a.error());
  const auto& p = a.positional();
  if (p.empty()) return usage("registry", "expected query, import or export");
  const std::string& verb = p[0];
  // The count includes the verb: query KEY and import FILE need 2, export KEY FILE needs 3, and 0
  // marks an unknown verb.
  const size_t wanted = verb == "query" || verb == "import" ? 2 : verb == "export" ? 3 : 0;
  if (wanted == 0) return usage("registry", "unknown action '" + verb + "'");
  if (p.size() != wanted) return usage("registry", "wrong number of arguments for " + verb);
  // Each flag belongs to one verb, and passing it to another verb is a usage error rather than
  // being ignored.
  if (a.has("--dry-run") && verb != "import") return usage("registry", "--dry-run is for import");
  if (a.has("--recursive") && verb != "query") return usage("registry", "--recursive is for query");
  if (verb == "query") return query(p[1], a.has("--recursive"), a.has("--json"));
  if (verb == "import") return import(p[1], a.has("--dry-run"), a.has("--json"));

  // Only export reaches this point, with p[1] the key and p[2] the output file.
  HKEY root = nullptr;
  std::u16string path;
  if (!keyArgument(p[1], root, path)) {
    return usage("registry", "'" + p[1] + "' is not a key of HKCU or HKLM");
  }
  std::vector<unsigned char> bytes;
  std::string error;
  if (!ARegistryFile::exportBytes(root, path, bytes, error)) {
    // Printed directly rather than through fail(), so the key is not named twice.
    std::fprintf(stderr, "zrutil: %s\n", error.c_str());  // the error names the key
    return kFailure;
  }
  // The bytes are written only after the whole export succeeded, so a failed export never creates
  // the file.
  return writeFile(p[2], bytes, error) ? kOk : fail(p[2], error);
}

}  // namespace tool
