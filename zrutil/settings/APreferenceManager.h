// APreferenceManager: the process-wide settings store. Each item is the byte image of an
// archive kept as one binary registry value under "Preferences_x64" of the application's key,
// per user (HKEY_CURRENT_USER\Software\<key>\<profile>) or per machine (HKEY_LOCAL_MACHINE).
//
//   APreferenceManager::initialize(&theApp);       // once, at host start-up
//   APreferenceManager::writePrefs(&settings);     // item "<class>" and "<class>#ClassTable"
//   int ok = APreferenceManager::readPrefs(&settings);   // 0: nothing read
//   APreferenceManager::cleanup();                 // before unloading
#pragma once
/// \file
/// \ingroup layer_settings

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zrutil/core/AString.h"
#include "zrutil/platform/base/ZRExport.h"
#include "zrutil/platform/win/Registry.h"

class AArchive;
class AMemFile;
class ARoot;
class CWinApp;

/// The process-wide settings store: objects write themselves into archives whose bytes are kept
/// as binary registry values, per user or per machine, and read themselves back.
/// One instance per process, with one memory file: one item is open at a time. Not
/// thread-safe: callers serialise their use (one thread at a time). Registry failures while
/// writing do not throw: lastWriteStatus says whether the last write was saved; read failures
/// inside an item are caught by the reading operations, which close the item and return 0. Every
/// operation does nothing (or returns its "nothing read" result) before initialize and after
/// cleanup. \ingroup layer_settings
class ZR_API APreferenceManager {
 public:
  /// The single instance; null before initialize and after cleanup.
  static APreferenceManager* s_pSelf;

  /// Creates the single instance for `app`, which supplies the registry names and must outlive
  /// it. A second call replaces the application and keeps the instance.
  static void initialize(CWinApp* app);
  /// Destroys the single instance (closing an item left open, without writing it) and closes
  /// the registry's databases (zr::platform::closeRegistry), folding their logs into the files.
  static void cleanup();
  /// Kept for the interface; does nothing.
  static void open(bool, bool) {}
  /// Kept for the interface; does nothing.
  static void close() {}

  /// Opens item `name` of the per-user (`useAppKey` non-zero) or per-machine store: a storing
  /// archive (`storing` non-zero) or a loading archive over the stored bytes. The archive
  /// belongs to the manager until closeItem. Null when the item cannot be read or is empty,
  /// when another item is still open, or before initialize.
  static AArchive* openItem(int storing, const AString& name, int useAppKey);
  /// Ends the open item; a storing item's bytes are written to the registry. When flushing the
  /// storing archive raises, nothing is written, the item is closed and the exception passes on.
  static void closeItem();
  /// Ends the open item without writing anything (for callers whose writing failed).
  static void abortItem();
  /// Deletes the registry subkey `name` below "Preferences_x64" of the chosen store (items are
  /// values: this removes subkeys that hosts made with GLGetSectionKey).
  static void deleteItem(const AString& name, int useAppKey);

  /// Stores `object` as item "<class name>" and, when its archive collected classes, their
  /// table as "<class name>#ClassTable". When the object raises while writing itself, nothing
  /// is written and the exception passes on.
  static void writePrefs(ARoot* object);
  /// Loads `object` from its items. Returns its torviSerialize result; 0 when nothing was read
  /// or the stored bytes were damaged (the object may then be partly read; a damaged item is
  /// removed). Every 0 except a missing item sends one line to the diagnostic sink saying why
  /// (a damaged item with the archive's reason, a class the factory does not know, a registry
  /// failure).
  static int readPrefs(ARoot* object);
  /// Whether the last writePrefs reached the store: ERROR_SUCCESS, or the registry's status
  /// for the first item that was not saved (ERROR_ACCESS_DENIED, ERROR_BADDB, ...), or
  /// ERROR_INVALID_HANDLE when nothing could be written (no object, another item still open,
  /// the object raised while writing itself, or no instance). A print server calls it after
  /// writePrefs to know that its settings were saved; the reason also goes to the diagnostic
  /// sink. A storing closeItem sets it too.
  static LSTATUS lastWriteStatus();
  /// The same under item "<class name>#<suffix>", without a class table: such an item holds no
  /// contained objects that can be read back.
  static void writePrefs(ARoot* object, const AString& suffix);
  /// Loads `object` from item "<class name>#<suffix>" (no class table); results as readPrefs.
  static int readPrefs(ARoot* object, const AString& suffix);

  /// Stores item "BackupSettingsFlag".
  static void writeBackupSettingsFlag(int flag);
  /// Reads item "BackupSettingsFlag" into `flag`: 1 when read or when there is no item (`flag`
  /// unchanged); 0 when the item was damaged.
  static int readBackupSettingsFlag(int& flag);
  /// Stores (`storing` non-zero) or reads item "AutoUpdateOption". Returns 1 in every case;
  /// `value` is left unchanged when there is no readable item.
  static int serializeAutoUpdates(int storing, int& value);

  /// The memory file items are built in (for inspection); null before initialize.
  static const AMemFile* memoryFile();
  /// Non-zero while an item is open.
  static int isItemOpen();

  ~APreferenceManager();
  APreferenceManager(const APreferenceManager&) = delete;
  APreferenceManager& operator=(const APreferenceManager&) = delete;

 private:
  explicit APreferenceManager(CWinApp* app);

  /// A "Preferences_x64" key kept open between items, with what it was opened for.
  struct KeptKey {
    HKEY key = nullptr;
    std::string path;
    std::u16string registryKey;
    std::u16string profile;
  };

  /// Runs `op` on "Preferences_x64" below the application key (per user) or its machine twin.
  /// The key stays open between items and is opened again when the store's file or the
  /// application's names change, or when `op` finds it deleted meanwhile (then `op` runs once
  /// more). ERROR_FILE_NOT_FOUND when there is no application or the key cannot be opened.
  LSTATUS withPreferencesKey(int useAppKey, const std::function<LSTATUS(HKEY)>& op);
  void dropPreferencesKey(int useAppKey);
  /// Closes the open item without writing anything.
  void abandonItem();
  /// Detaches the memory file's bytes (the caller frees them) and leaves it empty, growing in
  /// steps of 512.
  unsigned char* takeBytes(unsigned& length);
  /// Opens item `name` for reading from bytes already read from the registry (`type` and
  /// `stored` as queried): null when they are not a binary item.
  static AArchive* openStoredItem(const AString& name, int useAppKey, unsigned type,
                                  const std::vector<unsigned char>& stored);
  /// Reads item `name` into `object` (with the class table lists when given); the catching
  /// and deletion of damaged items are done here.
  static int readObject(ARoot* object, const AString& name, bool withClassTable);

  std::unique_ptr<AMemFile> m_pMemFile;
  std::unique_ptr<AMemFile> m_pScratch;  // copies of class tables pass through it
  int m_bOpen = 0;
  int m_bUseAppKey = 1;
  int m_bStoring = 0;
  AString m_strItemName;
  std::unique_ptr<AArchive> m_pLoadArchive;
  std::unique_ptr<AArchive> m_pStoreArchive;
  CWinApp* m_pApp;
  KeptKey m_keptKeys[2];                // per machine, per user
  LSTATUS m_lastWrite = ERROR_SUCCESS;  // what the last storing item's write returned
};
