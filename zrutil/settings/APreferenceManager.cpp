// APreferenceManager: items as archives in a memory file, stored as binary registry values
// under "Preferences_x64"; objects' class tables as companion items.
#include "zrutil/settings/APreferenceManager.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zrutil/archive/AArchive.h"
#include "zrutil/archive/AMemFile.h"
#include "zrutil/collections/ADWordArray.h"
#include "zrutil/collections/AStringArray.h"
#include "zrutil/core/ARoot.h"
#include "zrutil/platform/base/Diagnostics.h"
#include "zrutil/platform/win/CException.h"
#include "zrutil/platform/win/CMemFile.h"
#include "zrutil/platform/win/CWinApp.h"
#include "zrutil/platform/win/Registry.h"
#include "zrutil/settings/GLRegistry.h"

APreferenceManager* APreferenceManager::s_pSelf = nullptr;

namespace {

constexpr unsigned kGrowStep = 512;
constexpr int kArchiveBuffer = 4096;
// Storing or loading, without flush on delete and without byte swapping: 6 and 7.
constexpr unsigned kStoreMode =
    CArchive::store | CArchive::bNoFlushOnDelete | CArchive::bNoByteSwap;
constexpr unsigned kLoadMode = CArchive::load | CArchive::bNoFlushOnDelete | CArchive::bNoByteSwap;
constexpr char16_t kPreferencesKey[] = u"Preferences_x64";
constexpr char16_t kClassTableSuffix[] = u"#ClassTable";
constexpr char16_t kBackupFlagItem[] = u"BackupSettingsFlag";
constexpr char16_t kAutoUpdateItem[] = u"AutoUpdateOption";

std::string utf8(const AString& text) {
  return text.toUtf8();
}

// Tells the diagnostic sink why an item was not read or written.
void reportFailure(const std::string& line) {
  zr::platform::DiagnosticSink::report(line);
}

/// An archive's class table as the two lists it is stored as.
struct ClassLists {
  AStringArray names;
  ADWordArray schemas;
};

// Empties a scratch memory file when it goes out of scope, whatever happened meanwhile.
struct ScratchBytes {
  AMemFile& file;
  explicit ScratchBytes(AMemFile& f) : file(f) {}
  ~ScratchBytes() {
    unsigned n = 0;
    std::free(file.Detach(n));
  }
  ScratchBytes(const ScratchBytes&) = delete;
  ScratchBytes& operator=(const ScratchBytes&) = delete;
};

// The archive exposes its class table only through its own writer and reader. The table is
// copied out by letting a scratch archive that shares it write it, then reading the two lists
// back (skipping the writer's leading 4-byte word).
// `scratch` is an empty memory file, left empty again.
bool copyClassTable(const AArchive& from, ClassLists& out, AMemFile& scratch) {
  if (from.getClassCount() == 0) return false;
  ScratchBytes release(scratch);
  {
    AArchive writer(&scratch, CArchive::store);
    writer.clone(from);
    writer.writeClassTable();
    writer.Flush();
  }
  scratch.SeekToBegin();
  AArchive reader(&scratch, CArchive::load);
  unsigned int unused = 0;
  reader >> unused;
  out.names.torviSerialize(reader);
  out.schemas.torviSerialize(reader);
  return true;
}

// Gives `to` the two lists as its class table: the archive's own reader takes them from a
// scratch image in the form its writer makes, and `to` shares the table it built.
void giveClassTable(AArchive& to, ClassLists& lists, AMemFile& scratch) {
  ScratchBytes release(scratch);
  {
    AArchive writer(&scratch, CArchive::store);
    writer << 0u;
    lists.names.torviSerialize(writer);
    lists.schemas.torviSerialize(writer);
    writer.Flush();
  }
  scratch.SeekToBegin();
  AArchive reader(&scratch, CArchive::load);
  reader.readClassTable();
  to.clone(reader);
}

// Writes a tagged section holding one 32-bit number as item `name`.
void writeNumberItem(const char16_t* name, int value) {
  AArchive* ar = APreferenceManager::openItem(1, name, 1);
  if (!ar) return;
  try {
    ar->TagStart();
    ar->Tag(0);
    *ar << value;
    ar->TagEnd();
  } catch (...) {
    APreferenceManager::abortItem();
    throw;
  }
  APreferenceManager::closeItem();
}

// Reads item `name` written by writeNumberItem: 1 when read (into `value`) or missing, 0 when
// damaged, when the item is closed again and `value` unchanged.
int readNumberItem(const char16_t* name, int& value) {
  AArchive* ar = APreferenceManager::openItem(0, name, 1);
  if (!ar) return 1;
  int v = value;
  ar->TagStart();
  if (ar->GetTag(0)) *ar >> v;
  ar->TagEnd();
  APreferenceManager::closeItem();
  value = v;
  return 1;
}

}  // namespace

APreferenceManager::APreferenceManager(CWinApp* app)
    : m_pMemFile(std::make_unique<AMemFile>(kGrowStep)),
      m_pScratch(std::make_unique<AMemFile>()),
      m_pApp(app) {}

APreferenceManager::~APreferenceManager() {
  abandonItem();
  dropPreferencesKey(0);
  dropPreferencesKey(1);
}

void APreferenceManager::initialize(CWinApp* app) {
  if (s_pSelf) {
    s_pSelf->m_pApp = app;
    return;
  }
  s_pSelf = new APreferenceManager(app);
}

void APreferenceManager::cleanup() {
  delete s_pSelf;
  s_pSelf = nullptr;
  // The registry's database files then hold every write, with no log beside them.
  zr::platform::closeRegistry();
}

const AMemFile* APreferenceManager::memoryFile() {
  return s_pSelf ? s_pSelf->m_pMemFile.get() : nullptr;
}

int APreferenceManager::isItemOpen() {
  return s_pSelf ? s_pSelf->m_bOpen : 0;
}

void APreferenceManager::dropPreferencesKey(int useAppKey) {
  KeptKey& kept = m_keptKeys[useAppKey ? 1 : 0];
  GLCloseKey(kept.key);
  kept = KeptKey();
}

LSTATUS APreferenceManager::withPreferencesKey(int useAppKey,
                                               const std::function<LSTATUS(HKEY)>& op) {
  if (!m_pApp) return ERROR_FILE_NOT_FOUND;
  KeptKey& kept = m_keptKeys[useAppKey ? 1 : 0];
  const std::string path =
      zr::platform::registryPath(useAppKey ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE);
  if (kept.key && (kept.path != path || kept.registryKey != m_pApp->GetRegistryKeyName() ||
                   kept.profile != m_pApp->GetProfileName())) {
    dropPreferencesKey(useAppKey);
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!kept.key) {
      HKEY root = useAppKey ? m_pApp->GetAppRegistryKey() : m_pApp->GetMachineRegistryKey();
      if (!root) return ERROR_FILE_NOT_FOUND;
      HKEY prefs = GLGetSectionKey(root, kPreferencesKey);
      GLCloseKey(root);
      if (!prefs) return ERROR_FILE_NOT_FOUND;
      kept.key = prefs;
      kept.path = path;
      kept.registryKey = m_pApp->GetRegistryKeyName();
      kept.profile = m_pApp->GetProfileName();
    }
    const LSTATUS status = op(kept.key);
    if (status != ERROR_KEY_DELETED && status != ERROR_INVALID_HANDLE) return status;
    // Deleted by another process (or closed by the host): make it again and retry once.
    dropPreferencesKey(useAppKey);
  }
  return ERROR_KEY_DELETED;
}

AArchive* APreferenceManager::openItem(int storing, const AString& name, int useAppKey) {
  APreferenceManager* self = s_pSelf;
  // One memory file: a second item cannot be open at the same time.
  if (!self || self->m_bOpen) return nullptr;
  self->m_bUseAppKey = useAppKey;
  self->m_bStoring = storing;
  self->m_strItemName = name;
  if (storing) {
    self->m_pStoreArchive = std::make_unique<AArchive>(
        self->m_pMemFile.get(), kStoreMode, kArchiveBuffer, nullptr, AArchive::s_nCurrentVersion);
    self->m_bOpen = 1;
    return self->m_pStoreArchive.get();
  }
  std::vector<unsigned char> stored;
  unsigned type = REG_NONE;
  const LSTATUS status = self->withPreferencesKey(useAppKey, [&](HKEY key) {
    return zr::platform::queryValue(key, name.GetString(), type, stored);
  });
  if (status != ERROR_SUCCESS) return nullptr;
  return openStoredItem(name, useAppKey, type, stored);
}

AArchive* APreferenceManager::openStoredItem(const AString& name, int useAppKey, unsigned type,
                                             const std::vector<unsigned char>& stored) {
  APreferenceManager* self = s_pSelf;
  if (!self || self->m_bOpen) return nullptr;
  if (type != REG_BINARY || stored.empty() || stored.size() > 0xFFFFFFFFu) return nullptr;
  self->m_bUseAppKey = useAppKey;
  self->m_bStoring = 0;
  self->m_strItemName = name;
  const auto size = static_cast<unsigned>(stored.size());
  auto* bytes = static_cast<unsigned char*>(std::malloc(size));
  if (!bytes) return nullptr;
  std::memcpy(bytes, stored.data(), size);
  // The memory file reads the registry's bytes in place; closeItem frees them.
  self->m_pMemFile->Attach(bytes, size);
  try {
    self->m_pLoadArchive = std::make_unique<AArchive>(
        self->m_pMemFile.get(), kLoadMode, kArchiveBuffer, nullptr, AArchive::s_nCurrentVersion);
  } catch (...) {
    self->abandonItem();
    throw;
  }
  self->m_bOpen = 1;
  return self->m_pLoadArchive.get();
}

void APreferenceManager::abortItem() {
  if (s_pSelf) s_pSelf->abandonItem();
}

void APreferenceManager::abandonItem() {
  m_bOpen = 0;
  m_pStoreArchive.reset();
  m_pLoadArchive.reset();
  unsigned length = 0;
  std::free(takeBytes(length));
}

unsigned char* APreferenceManager::takeBytes(unsigned& length) {
  unsigned char* bytes = m_pMemFile->Detach(length);
  // The same memory file goes on, empty and growing in steps of 512 again (making a new one
  // would look up the application folder each time).
  static_cast<CMemFile*>(static_cast<CFile*>(*m_pMemFile))->Attach(nullptr, 0, kGrowStep);
  return bytes;
}

void APreferenceManager::closeItem() {
  APreferenceManager* self = s_pSelf;
  if (!self || !self->m_bOpen) return;
  self->m_bOpen = 0;
  if (self->m_bStoring) {
    try {
      self->m_pStoreArchive->Flush();
    } catch (...) {
      // Bytes that did not all reach the memory file are never written as the item.
      self->abandonItem();
      throw;
    }
  }
  self->m_pStoreArchive.reset();
  self->m_pLoadArchive.reset();
  unsigned length = 0;
  unsigned char* bytes = self->takeBytes(length);
  if (self->m_bStoring) {
    static const unsigned char none = 0;
    self->m_lastWrite = self->withPreferencesKey(self->m_bUseAppKey, [&](HKEY key) {
      return RegSetValueEx(key, self->m_strItemName.GetString(), 0, REG_BINARY,
                           bytes ? bytes : &none, length);
    });
    if (self->m_lastWrite != ERROR_SUCCESS) {
      reportFailure("settings item \"" + utf8(self->m_strItemName) +
                    "\" was not saved: " + zr::platform::registryStatusText(self->m_lastWrite));
    }
  }
  std::free(bytes);
}

void APreferenceManager::deleteItem(const AString& name, int useAppKey) {
  if (!s_pSelf) return;
  s_pSelf->withPreferencesKey(useAppKey,
                              [&](HKEY key) { return RegDeleteKey(key, name.GetString()); });
}

LSTATUS APreferenceManager::lastWriteStatus() {
  return s_pSelf ? s_pSelf->m_lastWrite : ERROR_INVALID_HANDLE;
}

void APreferenceManager::writePrefs(ARoot* object) {
  if (!s_pSelf) return;
  s_pSelf->m_lastWrite = ERROR_INVALID_HANDLE;  // until the item reaches the store
  if (!object) return;
  const AString className = object->getClassName();
  AArchive* ar = openItem(1, className, 1);
  if (!ar) return;
  ClassLists lists;
  bool haveTable = false;
  try {
    object->torviSerialize(*ar);
    haveTable = copyClassTable(*ar, lists, *s_pSelf->m_pScratch);
  } catch (...) {
    s_pSelf->abandonItem();
    throw;
  }
  closeItem();
  if (!haveTable || (lists.names.GetSize() == 0 && lists.schemas.GetSize() == 0)) return;
  const LSTATUS itemWritten = s_pSelf->m_lastWrite;
  s_pSelf->m_lastWrite = ERROR_INVALID_HANDLE;
  ar = openItem(1, className + kClassTableSuffix, 1);
  if (ar) {
    try {
      lists.names.torviSerialize(*ar);
      lists.schemas.torviSerialize(*ar);
    } catch (...) {
      s_pSelf->abandonItem();
      throw;
    }
    closeItem();
  }
  // The first failure is the one to tell.
  if (itemWritten != ERROR_SUCCESS) s_pSelf->m_lastWrite = itemWritten;
}

void APreferenceManager::writePrefs(ARoot* object, const AString& suffix) {
  if (!s_pSelf) return;
  s_pSelf->m_lastWrite = ERROR_INVALID_HANDLE;  // until the item reaches the store
  if (!object) return;
  AArchive* ar = openItem(1, object->getClassName() + u"#" + suffix, 1);
  if (!ar) return;
  try {
    object->torviSerialize(*ar);
  } catch (...) {
    s_pSelf->abandonItem();
    throw;
  }
  closeItem();
}

int APreferenceManager::readObject(ARoot* object, const AString& name, bool withClassTable) {
  if (!s_pSelf || !object) return 0;
  AString current;
  // Damaged bytes raise the archive's exceptions, and hostile counts may make an allocation
  // fail: both mean the item cannot be read.
  auto failed = [&current](const std::string& why) {
    reportFailure("settings item \"" + utf8(current) + "\" could not be read (" + why +
                  "); it was removed");
    if (s_pSelf) {
      s_pSelf->abandonItem();
      deleteItem(current, 1);
    }
    return 0;
  };
  try {
    // The class table and the item are read together, so that both come from one state of the
    // registry even while another process rewrites them.
    const AString tableName = withClassTable ? name + kClassTableSuffix : AString();
    const std::u16string_view names[] = {
        std::u16string_view(name.GetString(), static_cast<size_t>(name.GetLength())),
        std::u16string_view(tableName.GetString(), static_cast<size_t>(tableName.GetLength()))};
    std::vector<zr::platform::RegValueRead> values;
    const LSTATUS status = s_pSelf->withPreferencesKey(1, [&](HKEY key) {
      return zr::platform::queryValues(
          key, std::span<const std::u16string_view>(names, withClassTable ? 2 : 1), values);
    });
    if (status != ERROR_SUCCESS) {
      reportFailure("settings item \"" + utf8(name) +
                    "\" could not be read: " + zr::platform::registryStatusText(status));
      return 0;
    }
    ClassLists lists;
    bool haveLists = false;
    if (withClassTable && values[1].status == ERROR_SUCCESS) {
      current = tableName;
      if (AArchive* table = openStoredItem(current, 1, values[1].type, values[1].data)) {
        lists.names.torviSerialize(*table);
        lists.schemas.torviSerialize(*table);
        haveLists = true;
        closeItem();
      }
    }
    current = name;
    // A missing item is the usual first start: 0 without a word.
    if (values[0].status == ERROR_FILE_NOT_FOUND) return 0;
    if (values[0].status != ERROR_SUCCESS) {
      reportFailure("settings item \"" + utf8(name) +
                    "\" could not be read: " + zr::platform::registryStatusText(values[0].status));
      return 0;
    }
    AArchive* ar = openStoredItem(name, 1, values[0].type, values[0].data);
    if (!ar) {
      reportFailure("settings item \"" + utf8(name) +
                    "\" could not be read: it is empty, not binary, or another item is open");
      return 0;
    }
    if (haveLists) giveClassTable(*ar, lists, *s_pSelf->m_pScratch);
    const int result = object->torviSerialize(*ar);
    closeItem();
    if (!result) {
      reportFailure("settings item \"" + utf8(name) + "\" was refused by its object (class " +
                    utf8(object->getClassName()) + ")");
    }
    return result;
  } catch (CException* e) {
    const std::string why = e->what();
    e->Delete();
    return failed(why);
  } catch (const std::exception& e) {
    return failed(e.what());
  }
}

int APreferenceManager::readPrefs(ARoot* object) {
  return object ? readObject(object, object->getClassName(), true) : 0;
}

int APreferenceManager::readPrefs(ARoot* object, const AString& suffix) {
  return object ? readObject(object, object->getClassName() + u"#" + suffix, false) : 0;
}

void APreferenceManager::writeBackupSettingsFlag(int flag) {
  writeNumberItem(kBackupFlagItem, flag);
}

int APreferenceManager::readBackupSettingsFlag(int& flag) {
  try {
    return readNumberItem(kBackupFlagItem, flag);
  } catch (CException* e) {
    e->Delete();
  } catch (const std::exception&) {
  }
  if (s_pSelf) {
    s_pSelf->abandonItem();
    deleteItem(kBackupFlagItem, 1);
  }
  return 0;
}

int APreferenceManager::serializeAutoUpdates(int storing, int& value) {
  if (storing) {
    writeNumberItem(kAutoUpdateItem, value);
    return 1;
  }
  // A damaged item reads as no item: the result is 1 in every case.
  try {
    readNumberItem(kAutoUpdateItem, value);
  } catch (CException* e) {
    e->Delete();
    if (s_pSelf) s_pSelf->abandonItem();
  } catch (const std::exception&) {
    if (s_pSelf) s_pSelf->abandonItem();
  }
  return 1;
}
