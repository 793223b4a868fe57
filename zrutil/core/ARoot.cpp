// The root of persistent objects: default virtual behaviour, duplication, display names and
// the host's class factory.
#include "zrutil/core/ARoot.h"

#include <memory>

const AString ARoot::m_ClassName("ARoot");

namespace {
ZRClassFactory g_classFactory = nullptr;
}  // namespace

namespace {
// Per thread, so a log installed while one thread deletes a failed read's objects records nothing
// destroyed on other threads.
thread_local std::unordered_set<const ARoot*>* t_destroyedLog = nullptr;
}  // namespace

std::unordered_set<const ARoot*>* zr::detail::exchangeDestroyedLog(
    std::unordered_set<const ARoot*>* log) noexcept {
  std::unordered_set<const ARoot*>* previous = t_destroyedLog;
  t_destroyedLog = log;
  return previous;
}

ARoot::~ARoot() {
  // Runs after every derived destructor has finished; only the address is stored.
  if (t_destroyedLog) t_destroyedLog->insert(this);
}

const AString& ARoot::getClassName() const {
  return m_ClassName;
}
const AString& ARoot::stgetClassName() {
  return m_ClassName;
}
unsigned int ARoot::getDisplayNameID() const {
  return 0;
}
unsigned int ARoot::getDisplayIconID() const {
  return 0;
}
ARoot* ARoot::createInstance() const {
  return new ARoot;
}
ARoot* ARoot::stcreateInstance() {
  return new ARoot;
}
int ARoot::getVersion() const {
  return 60;
}
int ARoot::deepCopy(const ARoot& src) {
  // The root has no state, so any other source succeeds; copying an object onto itself returns 0.
  return &src == this ? 0 : 1;
}
int ARoot::torviSerialize(AArchive&) {
  return 1;
}
ARoot* ARoot::convertToOutline() {
  return nullptr;
}
int ARoot::shouldConvertToOutline(int targetVersion) const {
  // With version 60, a target of 50 gives 1 and a target of 60 or higher gives 0.
  return getVersion() > targetVersion ? 1 : 0;
}
void ARoot::releaseElements() {}

ARoot* ARoot::duplicate() const {
  std::unique_ptr<ARoot> copy(createInstance());
  if (!copy) return nullptr;
  // A failed copy leaves the fresh instance with the unique_ptr, which deletes it before null is
  // returned.
  if (copy->deepCopy(*this) == 0) return nullptr;
  return copy.release();
}

int ARoot::getClassDisplayStructure(AString& out) const {
  unsigned int id = getDisplayNameID();
  if (id <= 20) return 0;
  AString text;
  if (!text.LoadStringW(id)) return 0;
  out = text;
  return 1;
}

int ARoot::getClassDisplayName(AString& out) const {
  AString text;
  if (!getClassDisplayStructure(text)) return 0;
  int slash = text.ReverseFind(u'/');
  // Only a '/' past index 0 splits: "Shapes/Line" gives "Line", while "/Line" stays whole.
  out = slash > 0 ? text.Mid(slash + 1) : text;
  return 1;
}

void GLInitArchive(ZRClassFactory factory) {
  g_classFactory = factory;
}

ARoot* createObject(const AString& name) {
  if (g_classFactory == nullptr) return nullptr;
  return g_classFactory(static_cast<const char16_t*>(name));
}
