// AFilePath::List: a folder's entry names into a string array. It lives apart from the rest of
// AFilePath because it needs the collections, a layer above paths and files.
#include <string>
#include <vector>

#include "zrutil/archive/AFilePath.h"
#include "zrutil/collections/AStringArray.h"
#include "zrutil/platform/os/FileSystem.h"

using zr::platform::FileSystem;

int AFilePath::List(AStringArray& names, int includeDirectories) const {
  names.RemoveAll();
  if (!isDirectory()) return 0;
  std::vector<FileSystem::DirEntry> entries;
  if (FileSystem::listDirectory(FileSystem::toNative(m_path.view()), entries) != 0) return 0;
  for (const FileSystem::DirEntry& entry : entries) {
    if (entry.type == FileSystem::EntryType::Directory && includeDirectories == 0) continue;
    names.Add(AString(FileSystem::fromNative(entry.name)));
  }
  return 1;
}
