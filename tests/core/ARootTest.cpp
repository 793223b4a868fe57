// Root object: virtual defaults, duplication, display names and the host's class factory.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "zrutil/core/ABaseReferItem.h"
#include "zrutil/core/ARoot.h"
#include "zrutil/platform/text/StringResources.h"

namespace {

// A host-style persistent class with state and a display name.
class AHostThing : public ARoot {
  ZR_DECLARE_PERSISTENT(AHostThing)
 public:
  unsigned int getDisplayNameID() const override { return displayId; }
  int getVersion() const override { return 240; }
  // Returns 0 for a copy onto itself or from an object that is not an AHostThing, else 1 after
  // taking value; displayId is not copied, so a duplicate keeps displayId 0.
  int deepCopy(const ARoot& src) override {
    // Matches the root's rule that RootDefaults checks: deepCopy of an object onto itself returns
    // 0.
    if (&src == this) return 0;
    const auto* other = dynamic_cast<const AHostThing*>(&src);
    if (!other) return 0;
    value = other->value;
    return 1;
  }
  int value = 0;
  unsigned int displayId = 0;
};
ZR_IMPLEMENT_PERSISTENT(AHostThing)

// A class whose createInstance fails, and one whose deepCopy refuses.
class ANoInstance : public ARoot {
 public:
  // With no instance to copy into, duplicate() has to return nullptr;
  // DuplicateCopiesStateAndFailsCleanly checks that.
  ARoot* createInstance() const override { return nullptr; }
};
class ARefusesCopy : public ARoot {
 public:
  // createInstance succeeds but deepCopy refuses, so duplicate() must discard the instance it made
  // and return nullptr.
  ARoot* createInstance() const override { return new ARefusesCopy; }
  int deepCopy(const ARoot&) override { return 0; }
};

// Stands in for the host's class factory: it knows only the two names below and returns nullptr
// for any other, such as "ANoSuchClass".
ARoot* hostFactory(const char16_t* name) {
  if (std::u16string_view(name) == u"AHostThing") return AHostThing::stcreateInstance();
  if (std::u16string_view(name) == u"ARoot") return ARoot::stcreateInstance();
  return nullptr;
}

TEST(ARootTest, RootDefaults) {
  ARoot root;
  EXPECT_EQ(root.getClassName().Compare(u"ARoot"), 0);
  EXPECT_EQ(&root.getClassName(), &ARoot::stgetClassName());
  // The root's version is 60; shouldConvertToOutline answers nonzero for 59 and 0 for 60, so only
  // a version below 60 asks for conversion.
  EXPECT_EQ(root.getVersion(), 60);
  EXPECT_EQ(root.getDisplayNameID(), 0u);
  EXPECT_EQ(root.getDisplayIconID(), 0u);
  EXPECT_EQ(root.convertToOutline(), nullptr);
  EXPECT_NE(root.shouldConvertToOutline(59), 0);
  EXPECT_EQ(root.shouldConvertToOutline(60), 0);

  ARoot other;
  EXPECT_EQ(root.deepCopy(root), 0);
  EXPECT_EQ(root.deepCopy(other), 1);
  std::unique_ptr<ARoot> copy(root.duplicate());
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy.get(), &root);
  EXPECT_EQ(copy->getClassName().Compare(u"ARoot"), 0);
}

TEST(ARootTest, DuplicateCopiesStateAndFailsCleanly) {
  AHostThing thing;
  thing.value = 42;
  std::unique_ptr<ARoot> copy(thing.duplicate());
  auto* typed = dynamic_cast<AHostThing*>(copy.get());
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(typed->value, 42);
  EXPECT_EQ(typed->getClassName().Compare(u"AHostThing"), 0);

  EXPECT_EQ(ANoInstance().duplicate(), nullptr);
  EXPECT_EQ(ARefusesCopy().duplicate(), nullptr);  // the refused copy is destroyed, not leaked
}

TEST(ARootTest, ClassFactory) {
  // With no factory installed, createObject returns nullptr even for "ARoot".
  GLInitArchive(nullptr);
  EXPECT_EQ(createObject(AString(u"ARoot")), nullptr);

  GLInitArchive(&hostFactory);
  std::unique_ptr<ARoot> thing(createObject(AString(u"AHostThing")));
  ASSERT_NE(thing, nullptr);
  EXPECT_EQ(&thing->getClassName(), &AHostThing::stgetClassName());
  EXPECT_EQ(createObject(AString(u"ANoSuchClass")), nullptr);
  // The factory is installed process-wide by this call, so it is removed again before other tests
  // run.
  GLInitArchive(nullptr);
}

TEST(ARootTest, DisplayNames) {
  zr::platform::StringResources::installHostModule(
      {{501, u"Shapes/Ellipse"}, {502, u"/Leading"}, {503, u"Plain"}});
  // result is what both calls return; name and structure are the expected strings, which stay
  // "untouched" when result is 0.
  struct Row {
    unsigned id;
    int result;
    const char16_t* name;       // after getClassDisplayName
    const char16_t* structure;  // after getClassDisplayStructure
  } rows[] = {
      {0, 0, u"untouched", u"untouched"},
      {20, 0, u"untouched", u"untouched"},
      {999, 0, u"untouched", u"untouched"},  // no such text
      {501, 1, u"Ellipse", u"Shapes/Ellipse"},
      {502, 1, u"/Leading", u"/Leading"},  // a slash at position 0 does not split
      {503, 1, u"Plain", u"Plain"},
      {2131, 1, u"mm", u"mm"},  // from the library's own table
  };
  // For 501 ("Shapes/Ellipse"), the display name keeps only the text after the slash, "Ellipse",
  // while the structure keeps the whole text.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    AHostThing thing;
    thing.displayId = row.id;
    AString name(u"untouched"), structure(u"untouched");
    EXPECT_EQ(thing.getClassDisplayName(name), row.result);
    EXPECT_EQ(thing.getClassDisplayStructure(structure), row.result);
    EXPECT_EQ(name.Compare(row.name), 0) << name.toUtf8();
    EXPECT_EQ(structure.Compare(row.structure), 0) << structure.toUtf8();
  }
  zr::platform::StringResources::removeHostModule();
}

TEST(ARootTest, BaseReferItem) {
  ABaseReferItem a, b;
  EXPECT_EQ(a.getClassName().Compare(u"ABaseReferItem"), 0);
  EXPECT_EQ(ABaseReferItem::stgetClassName().Compare(u"ABaseReferItem"), 0);
  // The count starts at 0, so one increment and one decrement bring it back to 0.
  a.incrRefCount();
  EXPECT_EQ(a.decrRefCount(), 0);
  // equals compares identity here: a equals itself but not b, which has the same state.
  EXPECT_NE(a.equals(a), 0);
  EXPECT_EQ(a.equals(b), 0);
  // createInstance is the root's: a plain ARoot.
  std::unique_ptr<ARoot> made(a.createInstance());
  EXPECT_EQ(made->getClassName().Compare(u"ARoot"), 0);
}

TEST(ARootTest, RunTimeClassChain) {
  AHostThing thing;
  EXPECT_TRUE(thing.IsKindOf(RUNTIME_CLASS(CObject)));
  // GetRuntimeClass reports CObject's record, not one of AHostThing, while IsKindOf still accepts
  // CObject.
  EXPECT_STREQ(thing.GetRuntimeClass()->m_lpszClassName, "CObject");
}

}  // namespace
