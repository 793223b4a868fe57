// AFilePath and its free functions: path text operations, the library's folders, temporary
// files, nested folder creation, link resolution, copying of files and trees, and the archive
// form. Every OS call goes through zr::platform::FileSystem. The listing into a string array
// comes with the collections (AFilePathList.cpp).
#include "zrutil/archive/AFilePath.h"

#include <cerrno>
#include <string>
#include <vector>

#include "zrutil/archive/AArchive.h"
#include "zrutil/core/ZRMessageBox.h"
#include "zrutil/platform/os/FileSystem.h"

using zr::platform::FileSystem;

namespace {

// Paths are kept in POSIX spelling, so '/' is the only separator that is recognised.
constexpr char16_t kSep = u'/';

// Every file-system call takes this native byte string. fromNative below converts its answers
// back.
std::string native(const AString& path) {
  return FileSystem::toNative(path.view());
}

AString fromNative(const std::string& path) {
  return AString(FileSystem::fromNative(path));
}

// `path` without its trailing '/' characters; "/" (or a run of them) stays "/".
std::string withoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Removes the last component of `path`: trailing '/' dropped, then the text cut before its last
// '/' (keeping the root). Text without '/' stays as it is.
AString parentText(const AString& path) {
  std::u16string_view v = path.view();
  // The empty path stays empty.
  if (v.empty()) return path;
  size_t n = v.size();
  while (n > 1 && v[n - 1] == kSep) --n;
  v = v.substr(0, n);
  // Example: "/a//b/" loses its trailing '/', finds the '/' at index 3, backs up to index 2 and
  // gives "/a". "/a" gives pos 0 and so "/".
  size_t pos = v.rfind(kSep);
  // Text whose only '/' characters were trailing, such as "a/", comes back without them as "a".
  if (pos == std::u16string_view::npos) return AString(v);
  // A run of separators before the last component ("/a//b") goes with it.
  while (pos > 0 && v[pos - 1] == kSep) --pos;
  if (pos == 0) return AString(u"/");
  return AString(v.substr(0, pos));
}

// The prefix of temporary files, settled once per process.
const std::string& tempPrefix() {
  // A static local is initialised once, even when threads race to the first call.
  static const std::string prefix = [] {
    std::string exe = FileSystem::executablePath();
    size_t slash = exe.rfind('/');
    std::string name = slash == std::string::npos ? exe : exe.substr(slash + 1);
    for (char& c : name)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Only ASCII letters were lowered, so "APP.EXE" matches but non-ASCII names are compared as
    // they are.
    return (name == "app.exe" || name == "app") ? std::string("_zr") : std::string("_vl");
  }();
  return prefix;
}

// The folder holding the library's module; "" when unknown.
std::string moduleFolder() {
  std::string module = FileSystem::modulePath();
  if (module.empty()) return module;
  size_t slash = module.rfind('/');
  if (slash == std::string::npos) return std::string();
  // Example: "/opt/x/lib/libzrutil.so" gives "/opt/x/lib". A module directly under the root gives
  // "/".
  return slash == 0 ? std::string("/") : module.substr(0, slash);
}

// Makes sure the folder `dir` exists (one level), as appending a component does.
void ensureFolder(const std::string& dir) {
  // A folder that cannot be made shows when the file in it is opened.
  if (!dir.empty() && !FileSystem::exists(dir)) (void)FileSystem::makeDirectory(dir);
}

}  // namespace

// ---- Construction and assignment ----

AFilePath::AFilePath() {
  // Even a default path asks the environment and the module location.
  GetApplDir();
}
AFilePath::AFilePath(const AFilePath& path) : m_path(path.m_path) {}
AFilePath::AFilePath(const AString& text) : m_path(text) {}
AFilePath::AFilePath(const char16_t* text) : m_path(text) {}
AFilePath::AFilePath(const CString& text) : m_path(AString(text.c_str(), text.GetLength())) {}
AFilePath::~AFilePath() = default;

AFilePath& AFilePath::operator=(const AFilePath& path) {
  m_path = path.m_path;
  return *this;
}

AFilePath& AFilePath::operator=(const AString& text) {
  m_path = text;
  return *this;
}

AFilePath& AFilePath::operator=(const char16_t* text) {
  m_path = text;
  return *this;
}

AFilePath& AFilePath::operator=(const CString& text) {
  m_path = AString(text.c_str(), text.GetLength());
  return *this;
}

// ---- Conversions ----

AFilePath::operator AString() && {
  // Only a temporary path can give up its text this way.
  return std::move(m_path);
}
AFilePath::operator AString&() & {
  return m_path;
}
AFilePath::operator const AString&() const& {
  return m_path;
}
AFilePath::operator const char16_t*() const noexcept {
  return m_path.GetString();
}

// ---- Comparison ----

bool AFilePath::operator==(const AFilePath& other) const {
  // Both sides are made absolute against the current directory first, so "a" and "./A" compare
  // equal.
  return GetFullPath().CompareNoCase(other.GetFullPath()) == 0;
}
bool AFilePath::operator==(const AString& other) const {
  return *this == AFilePath(other);
}
bool AFilePath::operator==(const char16_t* other) const {
  return *this == AFilePath(other);
}

int AFilePath::operator!=(const AFilePath& other) const {
  // The comparison's result is returned as it is: any non-zero value, negative or positive, means
  // different.
  return GetFullPath().CompareNoCase(other.GetFullPath());
}
int AFilePath::operator!=(const AString& other) const {
  return *this != AFilePath(other);
}
int AFilePath::operator!=(const char16_t* other) const {
  return *this != AFilePath(other);
}

int AFilePath::operator<(const AFilePath& other) const {
  // Case-sensitive, unlike ==. For example, "/A" == "/a" holds, and "/A" < "/a" holds as well.
  return GetFullPath().Compare(other.GetFullPath()) < 0;
}

// ---- Parts of a path ----

AString AFilePath::GetFullPath() const {
  AString full;
  GetFullPath(full);
  return full;
}

void AFilePath::GetFullPath(AString& out) const {
  // Resolved on every call, so the result follows later changes of the current directory.
  out = fromNative(FileSystem::absolutePath(native(m_path)));
}

void AFilePath::getFileName(AString& name) const {
  int slash = m_path.ReverseFind(kSep);
  name = slash < 0 ? m_path : m_path.Mid(slash + 1);
}

void AFilePath::getExtension(AString& ext) const {
  AString name;
  getFileName(name);
  int dot = name.ReverseFind(u'.');
  // Example: "/d/arch.tar.gz" gives ".gz". "/d.x/f" gives "" because only the file name "f" is
  // searched.
  ext = dot < 0 ? AString() : name.Mid(dot);
}

int AFilePath::stripExtension() {
  int dot = m_path.ReverseFind(u'.');
  if (dot < 0) return 0;
  // Example: for "/d.x/f" the dot is at 2 and the last '/' at 4, so nothing is cut, yet 1 is
  // returned.
  if (dot > m_path.ReverseFind(kSep)) m_path = m_path.Left(dot);
  return 1;
}

void AFilePath::changeExtension(const AString& ext) {
  // Example: "/d/a.txt" with ".bak" is stripped to "/d/a", then the name "a" is set as "a.bak",
  // giving "/d/a.bak".
  stripExtension();
  AString name;
  getFileName(name);
  setFileName(name + ext);
}

void AFilePath::setFileName(const AString& name) {
  if (m_path.Find(kSep) < 0) {
    m_path = name;
    return;
  }
  (*this)--;
  // When the parent is "/", no second '/' is added: "/a" with name "b" gives "/b".
  if (m_path.IsEmpty() || m_path[m_path.GetLength() - 1] != kSep) m_path += kSep;
  m_path += name;
}

AFilePath& AFilePath::operator--(int) {
  // Modifies this path and returns it, not a copy of its previous state.
  m_path = parentText(m_path);
  return *this;
}

AFilePath& AFilePath::operator+=(const AString& component) {
  if (!m_path.IsEmpty()) {
    // The folder made is the path so far, with its new trailing '/'. A relative path is resolved
    // against the current directory. An empty path makes nothing, and the component becomes the
    // whole path.
    if (m_path[m_path.GetLength() - 1] != kSep) m_path += kSep;
    ensureFolder(native(m_path));
  }
  m_path += component;
  return *this;
}

AFilePath& AFilePath::operator+=(const char16_t* component) {
  return *this += AString(component);
}

// ---- Queries ----

int AFilePath::exists() const {
  return FileSystem::exists(native(m_path)) ? 1 : 0;
}

int AFilePath::isDirectory() const {
  return FileSystem::isDirectory(native(m_path)) ? 1 : 0;
}

int AFilePath::isValid() const {
  // A bare name has no parent text: parentText returns "f" for "f", so the name itself is tested.
  return FileSystem::exists(native(parentText(m_path))) ? 1 : 0;
}

// ---- Folders and temporary files ----

AFilePath& AFilePath::GetApplDir() {
  // Example: a module in "/opt/x/lib" gives "/opt/x". An unknown module gives "", so the path
  // becomes empty.
  std::string dir = FileSystem::environment("ZRUTIL_APPDIR");
  if (dir.empty()) {
    dir = moduleFolder();
    size_t slash = dir.rfind('/');
    if (slash != std::string::npos) dir = slash == 0 ? std::string("/") : dir.substr(0, slash);
  }
  // Trailing separators are stripped from the environment value too: "/opt/x//" gives "/opt/x".
  m_path = fromNative(withoutTrailingSeparators(dir));
  return *this;
}

AFilePath& AFilePath::GetExecutableDir() {
  std::string dir = FileSystem::environment("ZRUTIL_APPDIR");
  if (dir.empty()) dir = moduleFolder();
  m_path = fromNative(withoutTrailingSeparators(dir));
  return *this;
}

AFilePath& AFilePath::GetRuntimeDataFolder() {
  GetApplDir();
  // += creates the application directory when it is missing, but not "Jobs and Settings" itself.
  return *this += u"Jobs and Settings";
}

int AFilePath::makeTempPath() {
  std::string dir = FileSystem::tempDirectory();
  // An existing temporary directory is used as it is. Only a missing one is created.
  if (!FileSystem::exists(dir)) {
    dir = withoutTrailingSeparators(dir);
    if (!multiCreateDirectory(FileSystem::fromNative(dir).c_str())) {
      // On this fallback the path already holds the application directory, and it keeps it if no
      // file can be made.
      GetApplDir();
      dir = native(m_path);
    }
  }
  std::string file;
  // A non-zero result is a failure. The path is then left as it was before this call, apart from
  // the fallback above.
  if (FileSystem::createUniqueFile(dir, tempPrefix(), ".tmp", file) != 0) return 0;
  m_path = fromNative(file);
  return 1;
}

int AFilePath::getCurrentDirectory(int size, char16_t* buffer) {
  std::string cwd;
  if (FileSystem::currentDirectory(cwd) != 0) return 0;
  std::u16string text = FileSystem::fromNative(cwd);
  int length = static_cast<int>(text.size());
  // Example: for cwd "/home" (5 units), size 5 returns 6 and writes nothing. Size 6 copies the
  // text and returns 5.
  if (!buffer || size <= length) return length + 1;
  text.copy(buffer, text.size());
  buffer[length] = 0;
  return length;
}

int AFilePath::setCurrentDirectory(const char16_t* path) {
  if (!path || !*path) return 0;
  return FileSystem::setCurrentDirectory(FileSystem::toNative(path)) == 0 ? 1 : 0;
}

AString AFilePath::ReplaceFileInvalidChars(const AString& text, char replacement) {
  std::u16string out = text.toU16String();
  // Going through unsigned char maps bytes 0x80–0xFF to U+0080–U+00FF rather than to negative
  // values.
  const char16_t with = static_cast<unsigned char>(replacement);
  for (char16_t& c : out)
    if (std::u16string_view(u"\\/<>|\":?*").find(c) != std::u16string_view::npos) c = with;
  return AString(out);
}

// ---- Free functions ----

AString UtilReplaceFileInvalidChars(const AString& text, char replacement) {
  return AFilePath::ReplaceFileInvalidChars(text, replacement);
}

int getFileNameW(const AFilePath& path, char16_t* name) {
  if (!name) return 0;
  std::u16string full = path.GetFullPath().toU16String();
  while (full.size() > 1 && full.back() == kSep) full.pop_back();
  size_t slash = full.rfind(kSep);
  std::u16string last = slash == std::u16string::npos ? full : full.substr(slash + 1);
  // "/" keeps its single '/', so its last component is "" and 0 is returned. A name of 2000 units
  // or more does not fit.
  if (last.empty() || last.size() >= static_cast<size_t>(AFilePath::kNameBufferSize)) return 0;
  last.copy(name, last.size());
  name[last.size()] = 0;
  return 1;
}

int multiCreateDirectory(const char16_t* path) {
  if (!path || !*path) return 0;
  // Repeated and trailing separators would make the same folder appear twice in the chain.
  std::string target;
  // Example: "/a//b/" becomes "/a/b/" here and "/a/b" on the next line.
  for (char c : FileSystem::toNative(path))
    if (c != '/' || target.empty() || target.back() != '/') target += c;
  target = withoutTrailingSeparators(target);

  // Example: for "/a/b/c" with only "/a" present, missing ends as {"/a/b/c", "/a/b"}. The walk
  // stops at the first existing ancestor or at the root.
  std::vector<std::string> missing{target};
  for (std::string ancestor = target;;) {
    size_t slash = ancestor.rfind('/');
    if (slash == std::string::npos || slash == 0) break;  // no '/' left, or the root
    ancestor.resize(slash);
    if (FileSystem::exists(ancestor)) break;
    missing.push_back(ancestor);
  }
  // Outermost first, so each folder's parent exists when it is made.
  for (size_t i = missing.size(); i-- > 0;) {
    int err = FileSystem::makeDirectory(missing[i]);
    // An ancestor made meanwhile by someone else is as good as one made here.
    if (err == EEXIST && i > 0 && FileSystem::isDirectory(missing[i])) continue;
    if (err != 0) return 0;
  }
  return FileSystem::exists(target) ? 1 : 0;
}

int ResolveShortcut(const char16_t* link, char16_t* target) {
  // The output is emptied before the arguments are checked, so a caller never reads stale text.
  if (target) target[0] = 0;
  if (!link || !target) return EINVAL;
  std::string path = FileSystem::toNative(link);
  // An existing regular file or folder also gives EINVAL.
  if (!FileSystem::isSymlink(path)) return EINVAL;
  std::string resolved;
  // The resolver's errno value is passed back unchanged.
  if (int err = FileSystem::realPath(path, resolved)) return err;
  std::u16string text = FileSystem::fromNative(resolved);
  if (text.size() >= static_cast<size_t>(AFilePath::kShortcutTargetSize)) return ENAMETOOLONG;
  text.copy(target, text.size());
  target[text.size()] = 0;
  return 0;
}

int KXCopyFile(const AFilePath& source, const AFilePath& target) {
  std::string from = native(source);
  std::string to = native(target);
  // The link test also counts a dangling link as an existing target, since exists follows links.
  bool targetExists = FileSystem::exists(to) || FileSystem::isSymlink(to);
  if (targetExists && ZRMessageBox(11703u, 1u) != 1) return 0;
  // The existence found above is passed as permission to replace the target.
  if (FileSystem::copyFile(from, to, targetExists) != 0) {
    ZRMessageBox(11704u, 0x80000000u);
    return 0;
  }
  return 1;
}

int KXRecursiveCopyFiles(const AFilePath& source, const AFilePath& target) {
  // Only the source is made absolute. The target's text is used as given, relative to the current
  // directory.
  return FileSystem::copyTree(native(source.GetFullPath()), native(target)) == 0 ? 1 : 0;
}

AArchive& operator<<(AArchive& ar, const AFilePath& path) {
  // The tag and the section frame must be the same here and in operator>>, or reading the archive
  // goes out of step.
  ar.TagStart();
  ar.Tag(0);
  ar << static_cast<const AString&>(path);
  ar.TagEnd();
  return ar;
}

AArchive& operator>>(AArchive& ar, AFilePath& path) {
  ar.TagStart();
  ar.Tag(0);
  // Reads straight into the editable text, so the stored characters become the path without any
  // conversion.
  ar >> static_cast<AString&>(path);
  ar.TagEnd();
  return ar;
}
