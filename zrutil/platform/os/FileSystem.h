// FileSystem: the file-system calls the library makes, over native paths (std::string, UTF-8
// or any bytes) with UTF-16 conversion helpers. Status-returning functions give 0 on success or
// an errno value. Listings report entries without following symbolic links, and the tree walks
// (delete, copy) go by descriptors so that they stay inside their tree.
//
//   std::vector<zr::platform::FileSystem::DirEntry> entries;
//   if (zr::platform::FileSystem::listDirectory("/srv/jobs", entries) == 0)
//     for (auto& e : entries) if (e.type == zr::platform::FileSystem::EntryType::Directory) ...
#pragma once
/// \file
/// \ingroup layer_platform

#include <string>
#include <string_view>
#include <vector>

#include "zrutil/platform/base/ZRExport.h"

namespace zr::platform {

/// Static file-system calls over native paths. Results are 0 or an errno value where the
/// function returns int, and false on any failure where it returns bool; nothing throws. The
/// calls keep no state of their own and may be made from any thread (setCurrentDirectory
/// changes the current directory of the whole process).
/// \ingroup layer_platform
class ZR_API FileSystem {
 public:
  /// What a directory entry is, seen without following symbolic links.
  enum class EntryType {
    File,       ///< a regular file
    Directory,  ///< a folder
    Symlink,    ///< a symbolic link, whatever it points to
    Other       ///< a device, pipe, socket, or an entry whose type could not be read
  };
  /// One entry of a folder as listDirectory reports it.
  struct DirEntry {
    std::string name;  ///< the entry's name (UTF-8 / raw bytes), never "." or ".."
    EntryType type;    ///< what the entry is, its symbolic links not followed
  };

  // ---- Path text ----

  /// A path's UTF-16 text as the native name (UTF-8) and back. Native names are bytes: those
  /// that are not UTF-8 travel as lone surrogates U+DC80..U+DCFF (CodePage::Invalid::kEscape),
  /// so every name read from the system opens, lists and deletes by the text it was read as.
  static std::string toNative(std::u16string_view path);
  /// The UTF-16 text of native path `path`, bytes that are not UTF-8 escaped as toNative reads
  /// them back.
  static std::u16string fromNative(std::string_view path);
  /// `path` made absolute against the current directory and normalised lexically: "." and
  /// ".." collapsed (".." at the root stays at the root), repeated '/' folded. A trailing '/'
  /// of `path` is kept (except on "/"). Symbolic links are not resolved; nothing need exist.
  /// Empty input, or a failing current-directory query for a relative path, gives "".
  static std::string absolutePath(std::string_view path);
  /// absolutePath without a trailing '/' (but "/" itself): the form files record as their name.
  static std::string fullPath(std::string_view path);
  /// Lexical normalisation of an absolute path (as absolutePath, without the current
  /// directory). A relative `path` is normalised as if it started at the root.
  static std::string normalize(std::string_view path);

  // ---- Queries (false on any failure) ----

  /// stat succeeds (symbolic links followed).
  static bool exists(const std::string& path);
  /// stat succeeds and names a folder (a link to a folder counts).
  static bool isDirectory(const std::string& path);
  /// lstat succeeds and names a symbolic link.
  static bool isSymlink(const std::string& path);
  /// What `path` itself is, seen without following a final symbolic link; false when it does
  /// not exist.
  [[nodiscard]] static bool entryType(const std::string& path, EntryType& type);

  // ---- Changes ----

  /// mkdir with mode 0777 (less the umask); 0 or errno.
  [[nodiscard]] static int makeDirectory(const std::string& path);
  /// Makes the folder `path` with mode 0700 unless something named so exists; with `parents`,
  /// every missing folder leading to it too, each 0700, and ENOTDIR when an existing entry on
  /// the way (links followed) is not a folder. 0 or errno. Whether an existing folder is private
  /// is isPrivateDirectory's question.
  [[nodiscard]] static int makePrivateDirectory(const std::string& path, bool parents = false);
  /// True when `path` is a folder, not a link, owned by the effective user and writable by no
  /// other user: a place for files only this user may plant or replace.
  static bool isPrivateDirectory(const std::string& path);
  /// Removes the empty folder `path` (rmdir). 0 or errno (ENOTEMPTY when it holds entries).
  [[nodiscard]] static int removeDirectory(const std::string& path);
  /// Removes the non-folder entry `path` (unlink); a symbolic link itself, not its target.
  /// 0 or errno (EISDIR for a folder).
  [[nodiscard]] static int removeFile(const std::string& path);
  /// Creates the symbolic link `link` whose text is `target`. With `replace`, an existing
  /// non-folder entry at `link` is replaced atomically (the new link is made under a fresh name
  /// beside it, then renamed over). 0 or errno.
  [[nodiscard]] static int createSymlink(const std::string& target, const std::string& link,
                                         bool replace);

  // ---- Current directory and links ----

  /// 0 or errno; `out` is the absolute current directory.
  [[nodiscard]] static int currentDirectory(std::string& out);
  /// Makes `path` the current directory (chdir) of the whole process, every thread included.
  /// 0 or errno.
  [[nodiscard]] static int setCurrentDirectory(const std::string& path);
  /// The text of the symbolic link `link` (readlink); EINVAL when it is not a link.
  [[nodiscard]] static int readLink(const std::string& link, std::string& target);
  /// The canonical absolute path (realpath: all links resolved, the path must exist).
  [[nodiscard]] static int realPath(const std::string& path, std::string& out);

  // ---- Where things are ----

  /// The canonical path of the module holding this library (libzrutil.so), found with dladdr;
  /// the executable's path when that fails. "" when neither is known.
  static std::string modulePath();
  /// The running executable (/proc/self/exe); "" when unknown.
  static std::string executablePath();
  /// $TMPDIR when set and not empty, else "/tmp".
  static std::string tempDirectory();
  /// The value of environment variable `name`; "" when unset.
  static std::string environment(const char* name);
  /// The first `name` in the folders of $PATH that is a regular file the caller may execute,
  /// as the folder's entry joined with `name`; "" when there is none. An empty entry of $PATH
  /// is not searched (it would be the current folder).
  static std::string findProgram(const std::string& name);

  // ---- Files ----

  /// Creates a new empty file in `dir` named prefix + uppercase hexadecimal random number +
  /// `suffix`, exclusively (O_CREAT | O_EXCL, never through an existing name or link) with mode
  /// 0600, retrying with a fresh number when a name is taken (at most 100 tries). The full name
  /// goes to `path`. 0 or errno.
  [[nodiscard]] static int createUniqueFile(const std::string& dir, const std::string& prefix,
                                            const std::string& suffix, std::string& path);
  /// As above, but the file stays open for reading and writing (close-on-exec): its descriptor
  /// goes to `fd`, so the name is made and the file opened in one step. 0 or errno (`fd` -1).
  [[nodiscard]] static int createUniqueFile(const std::string& dir, const std::string& prefix,
                                            const std::string& suffix, std::string& path, int& fd);
  /// As above, in the folder open as descriptor `dirFd` (AT_FDCWD: the current directory) and
  /// with permission bits `mode` less the umask: a writer that works relative to a folder
  /// descriptor makes its temporary file there. `name` is the new file's name in that folder.
  [[nodiscard]] static int createUniqueFileAt(int dirFd, const std::string& prefix,
                                              const std::string& suffix, unsigned mode,
                                              std::string& name, int& fd);
  /// The entries of folder `dir` except "." and "..", in the file system's order, each with its
  /// type seen without following links. With `followLink` false, a `dir` that is (or was
  /// swapped for) a symbolic link is not read (ELOOP). 0 or errno (`out` emptied first).
  [[nodiscard]] static int listDirectory(const std::string& dir, std::vector<DirEntry>& out,
                                         bool followLink = true);
  /// Copies the regular file `from` to `to`. The bytes go to a new exclusive file beside `to`
  /// which then gets the source's permission bits (rwx of owner, group, others) and
  /// modification time and is renamed onto `to`: an existing target is replaced only after
  /// the whole copy succeeded, and never when `overwrite` is false (EEXIST). A source that is
  /// not a regular file gives EINVAL (a folder EISDIR); nothing is left behind on failure.
  /// 0 or errno.
  [[nodiscard]] static int copyFile(const std::string& from, const std::string& to, bool overwrite);
  /// Begins writing a file that replaces `target` only once it is complete. Symbolic links are
  /// followed to the file they name. For a regular file or a name not yet taken, `path` gets a
  /// new exclusive file beside that file, as copyFile makes, with the existing file's
  /// permission bits and, where this process may give them, its owner and group (for a new
  /// one 0666 less the umask); finishReplacement puts it in place. Anything else but a folder
  /// (EISDIR), such as a device, a pipe, a socket or a descriptor of a process reached through
  /// /proc (/dev/stdout), has no content to keep: `path` is then `target` itself, written in
  /// place. 0 or errno.
  [[nodiscard]] static int beginReplacement(const std::string& target, std::string& path);
  /// Ends what beginReplacement began: when `complete`, renames `path` onto the file `target`
  /// stands for (a link to it stays a link), or, when that file has further hard links, copies
  /// `path` into it so that every name keeps it; else removes `path`. A target written in
  /// place is left as it is. 0 or the errno of the rename or copy (`path` is then removed).
  [[nodiscard]] static int finishReplacement(const std::string& target, const std::string& path,
                                             bool complete);
  /// Renames (moves) the file or folder `from` to `to` on one file system. Without `overwrite`
  /// an existing `to` is never replaced (EEXIST), checked atomically; a file system without the
  /// no-replace rename then moves files only (by a hard link). 0 or errno.
  [[nodiscard]] static int renamePath(const std::string& from, const std::string& to,
                                      bool overwrite);

  // ---- Trees ----
  // Both walks go by descriptors: each folder below the given path is opened relative to the
  // folder that listed it, never through a symbolic link, and its entries are acted on relative
  // to it. A folder renamed or swapped for a link while the walk runs therefore never leads
  // outside the tree. Failures of single entries are skipped.

  /// Deletes `path`: anything but a folder (a symbolic link too) as itself, a folder with
  /// everything in it. A folder whose owner may not write it gets that permission first (on its
  /// own descriptor, never through a link). The result is that of removing `path` itself:
  /// 0 or errno (ENOENT when it is missing).
  [[nodiscard]] static int removeTree(const std::string& path);
  /// Deletes everything but folders in folder `path` and below it: files, and symbolic links
  /// as themselves (never followed). Folders stay, and their permissions are left as they are.
  /// `path` itself is taken as given (links followed). 0, or errno when `path` cannot be
  /// listed.
  [[nodiscard]] static int removeFilesInTree(const std::string& path);
  /// Copies what folder `source` holds into folder `target`: regular files as copyFile does
  /// (replacing existing ones), symbolic links recreated with the same text, folders walked;
  /// other special files are skipped. Target folders are made one level at a time when their
  /// first entry is copied (an empty source folder makes none), and a link in the target where
  /// a folder goes is not written through. `source` and `target` themselves are taken as given
  /// (links followed). The target folder, known by device and inode, is skipped wherever the
  /// walk meets it, so a copy into a folder inside the source ends. 0, or errno when `source`
  /// cannot be listed.
  [[nodiscard]] static int copyTree(const std::string& source, const std::string& target);
};

}  // namespace zr::platform

namespace zr::detail {

/// Called by FileSystem's tree walks after a folder was listed and before each of its entries
/// is acted on, with the folder's descriptor and the entry's name.
using TreeWalkHook = void (*)(int folderFd, const std::string& name);
/// Installs the hook of the tree walks (null removes it): a test seam to change a tree between
/// listing and acting on it.
ZR_API void setTreeWalkHook(TreeWalkHook hook);

}  // namespace zr::detail
