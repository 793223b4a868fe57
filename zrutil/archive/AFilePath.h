// AFilePath: a file-system path in native POSIX spelling ('/' separators) with the operations to
// take it apart, put it together, find the library's folders and create temporary files; beside
// it the free functions that create nested folders, copy files and trees and clean file names.
//
//   AFilePath p(u"/srv/jobs");
//   p += u"today";                 // "/srv/jobs/today"; creates /srv/jobs when it is missing
//   AString ext; p.getExtension(ext);
#pragma once
/// \file
/// \ingroup layer_archive

#include "zrutil/core/AString.h"
#include "zrutil/platform/base/ZRExport.h"
#include "zrutil/platform/win/CString.h"

class AStringArray;

class AArchive;

/// A file-system path in POSIX spelling ('/' separators), kept as the text it was given, with
/// the operations that take it apart and put it together, compare full paths and find the
/// library's folders. Some operations touch the disk: += creates the folder it appends to.
/// \ingroup layer_archive
class ZR_API AFilePath {
 public:
  /// Buffer size (in UTF-16 units, terminator included) of getFileNameW's output.
  static constexpr int kNameBufferSize = 2000;
  /// Buffer size (in UTF-16 units, terminator included) of ResolveShortcut's output.
  static constexpr int kShortcutTargetSize = 260;

  // ---- Construction and assignment ----
  // Every form that takes text standardizes it. With no drive letters there is nothing to
  // complete, so the text is kept exactly as given (the empty text stays empty).

  /// The application directory (GetApplDir).
  AFilePath();
  /// The same text as `path`.
  AFilePath(const AFilePath& path);
  /// The path spelled by `text`, kept as given.
  AFilePath(const AString& text);
  AFilePath(const char16_t* text);  ///< null gives the empty path
  /// Explicit, so that a framework string passed where a path or a text is taken converts only
  /// through its `const char16_t*` (one best match, as on Windows): `AFilePath p(cs)`, `p = cs`.
  explicit AFilePath(const CString& text);
  ~AFilePath();

  /// Takes `path`'s text.
  AFilePath& operator=(const AFilePath& path);
  /// The path spelled by `text`, kept as given.
  AFilePath& operator=(const AString& text);
  AFilePath& operator=(const char16_t* text);  ///< null gives the empty path
  /// The path spelled by the framework string's units.
  AFilePath& operator=(const CString& text);

  // ---- Conversions: the path's text ----
  // operator AString() serves temporaries, operator AString&() lets a host edit the text of a
  // modifiable path, operator const AString&() serves constant paths. Write
  // `AString s = path;` (direct initialisation `AString s(path)` is ambiguous with the
  // character-pointer conversion).

  /// The text, moved out of a temporary path.
  operator AString() &&;
  /// The text itself, editable: changing it changes the path.
  operator AString&() &;
  /// The text itself, read-only.
  operator const AString&() const&;
  /// The text's characters, 0-terminated; valid until the path changes.
  operator const char16_t*() const noexcept;

  // ---- Comparison ----

  /// True when the full paths are equal without regard to case (towlower of each unit). Note
  /// that two distinct files whose names differ only in case therefore compare equal.
  bool operator==(const AFilePath& other) const;
  /// The same comparison against the path spelled by `other`.
  bool operator==(const AString& other) const;
  /// The same comparison against the path spelled by `other` (null is the empty path).
  bool operator==(const char16_t* other) const;
  /// The case-insensitive comparison of the full paths: non-zero when they differ.
  int operator!=(const AFilePath& other) const;
  /// The same comparison against the path spelled by `other`.
  int operator!=(const AString& other) const;
  /// The same comparison against the path spelled by `other` (null is the empty path).
  int operator!=(const char16_t* other) const;
  /// Non-zero when this full path sorts before the other's in ordinal (case-sensitive) order
  /// of UTF-16 code units.
  int operator<(const AFilePath& other) const;

  // ---- Parts of a path ----

  /// The absolute form: resolved against the current directory, "." and ".." collapsed and
  /// repeated '/' folded, lexically (symbolic links are not resolved, the path need not
  /// exist). A trailing '/' of the text is kept. The empty path gives "".
  AString GetFullPath() const;
  /// The absolute form, as GetFullPath(), into `out`.
  void GetFullPath(AString& out) const;
  /// The text after the last '/', or the whole text when there is none ("" for "/a/b/").
  void getFileName(AString& name) const;
  /// From the last '.' of the file name to its end, dot included (".txt"); "" without a dot.
  void getExtension(AString& ext) const;
  /// Cuts the path at its last '.' when that dot stands after the last '/'. Returns non-zero
  /// whenever the path contains a '.' at all (also when the dot belongs to a folder name and
  /// nothing was cut), 0 when it contains none.
  int stripExtension();
  /// stripExtension(), then setFileName(file name + ext); `ext` includes its dot (".bak").
  void changeExtension(const AString& ext);
  /// Replaces the last component with `name` (operator--, then '/' and `name`; no folder is
  /// created). A path without '/' becomes `name`.
  void setFileName(const AString& name);
  /// Removes the last component: one trailing '/' is dropped, then the text is cut before its
  /// last '/'. "/a/b/" becomes "/a", "/a" becomes "/", "/" stays "/"; a path without '/' is
  /// left unchanged.
  AFilePath& operator--(int);
  /// Appends a component: when the path is not empty a '/' is added unless it ends with one,
  /// and the folder it names is created when missing (one level; a failure is ignored). Then
  /// `component` is appended as given.
  AFilePath& operator+=(const AString& component);
  /// The same with a 0-terminated `component` (null appends nothing after the separator).
  AFilePath& operator+=(const char16_t* component);

  // ---- Queries (false on any failure) ----

  /// Non-zero when the path can be reached (file, folder, or a symbolic link whose target
  /// exists).
  int exists() const;
  /// Non-zero when the path is a folder; a symbolic link to a folder counts as one.
  int isDirectory() const;
  /// Non-zero when the parent of the path (operator-- on a copy) exists.
  int isValid() const;

  // ---- Listing ----

  /// Empties `names`, then fills it with the names (not full paths) of the folder's entries
  /// except "." and "..", in the file system's order; sub-folders only when
  /// `includeDirectories` is non-zero. Entry types are taken from the listing without following
  /// symbolic links, so a link is listed as a non-folder entry even when it points to a folder.
  /// Returns 1 when the folder was listed, 0 when the path is not a folder (a link to a folder
  /// counts as one) or cannot be listed.
  int List(AStringArray& names, int includeDirectories) const;

  // ---- Folders and temporary files ----

  /// Sets the path to the application directory and returns it: $ZRUTIL_APPDIR when set and
  /// not empty, else the parent of the folder holding libzrutil.so. Trailing '/' removed.
  AFilePath& GetApplDir();
  /// Sets the path to the folder holding libzrutil.so and returns it; $ZRUTIL_APPDIR when set
  /// and not empty (the override relocates both folders).
  AFilePath& GetExecutableDir();
  /// GetApplDir(), then += "Jobs and Settings" (creates the application directory when it is
  /// missing, not the "Jobs and Settings" folder).
  AFilePath& GetRuntimeDataFolder();
  /// Creates a new empty file, exclusively and with mode 0600, named "_vl" (or "_zr" when the
  /// host executable is called "app" or "app.exe") + hexadecimal number + ".tmp" in $TMPDIR,
  /// else /tmp (created when missing, else the application directory is used). The path becomes
  /// the file's name; returns 1. Returns 0 when no file could be created.
  int makeTempPath();

  /// Copies the current directory into `buffer` (0-terminated) and returns its length. When
  /// `size` is too small (or `buffer` null) returns the size needed, terminator included,
  /// writing nothing. Returns 0 on failure.
  static int getCurrentDirectory(int size, char16_t* buffer);
  /// Changes the current directory; non-zero on success.
  static int setCurrentDirectory(const char16_t* path);
  /// `text` with each of \ / < > | " : ? * replaced by `replacement`.
  static AString ReplaceFileInvalidChars(const AString& text, char replacement);

 private:
  AString m_path;
};

/// Writes the path's text in a tagged section (tag 0).
ZR_API AArchive& operator<<(AArchive& ar, const AFilePath& path);
/// Reads a path written by operator<<, keeping its text exactly as stored (not standardized).
ZR_API AArchive& operator>>(AArchive& ar, AFilePath& path);

/// Same as AFilePath::ReplaceFileInvalidChars.
ZR_API AString UtilReplaceFileInvalidChars(const AString& text, char replacement);

/// Copies the last component of the path's full form into `name` (at most
/// AFilePath::kNameBufferSize units with the terminator). Returns 1; 0 with `name` untouched
/// when there is no last component or it does not fit.
ZR_API int getFileNameW(const AFilePath& path, char16_t* name);

/// Creates the folder `path` and every missing ancestor. Returns non-zero when `path` exists
/// afterwards and was created here; 0 when any creation fails, also when `path` existed already.
ZR_API int multiCreateDirectory(const char16_t* path);

/// Resolves the symbolic link `link` (the whole chain) into the absolute path of its final
/// target, written to `target` (emptied first; at most AFilePath::kShortcutTargetSize units
/// with the terminator). Returns 0 on success, else an errno value: EINVAL when `link` is not a
/// symbolic link, ENOENT when the target is missing, ENAMETOOLONG when it does not fit.
ZR_API int ResolveShortcut(const char16_t* link, char16_t* target);

/// Copies the file `source` to `target`. When the target exists, first asks through
/// ZRMessageBox (text 11703, OK/Cancel); anything but OK returns 0. A failed copy is reported
/// with text 11704. The target is replaced only when the whole copy succeeded. Non-zero when
/// copied.
ZR_API int KXCopyFile(const AFilePath& source, const AFilePath& target);

/// Copies the folder tree `source` into `target`, overwriting files without asking. Target
/// folders are made on the way (an empty source folder makes none). Symbolic links inside the
/// tree are recreated as links with the same target text and never walked into or written
/// through, also when the tree changes during the copy; other special files are skipped. A
/// target inside the source is skipped wherever the walk meets it. Returns 0 when `source`
/// cannot be listed, else 1 (single failures are ignored).
ZR_API int KXRecursiveCopyFiles(const AFilePath& source, const AFilePath& target);
