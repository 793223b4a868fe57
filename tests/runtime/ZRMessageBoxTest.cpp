// Message boxes: the default button of every button set, the forms' texts and style bit,
// string resources, self-closing boxes, and presenter installation.
#include "zrutil/core/ZRMessageBox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "zrutil/platform/seams/ConsoleMessageBoxPresenter.h"
#include "zrutil/platform/seams/ScriptedMessageBoxPresenter.h"
#include "zrutil/platform/text/StringResources.h"

using zr::platform::ConsoleMessageBoxPresenter;
using zr::platform::MessageBoxPresenter;
using zr::platform::ScriptedMessageBoxPresenter;
using zr::platform::StringResources;

namespace {

// Installs a scripted presenter for the test's lifetime.
class ScriptedBoxes : public ::testing::Test {
 protected:
  // SetUp keeps whatever presenter was current so that TearDown can put it back; without that, the
  // tests after this fixture would still see its scripted presenter.
  void SetUp() override { previous_ = MessageBoxPresenter::install(script_); }
  void TearDown() override {
    MessageBoxPresenter::install(previous_);
    // A host string module installed by a test would otherwise change the resource lookups of
    // every later test in the process.
    StringResources::removeHostModule();
  }
  // The presenter is shared: ZRMessageBox reaches it through the installed pointer, and the test
  // reads the calls it recorded through the same object.
  std::shared_ptr<ScriptedMessageBoxPresenter> script_ =
      std::make_shared<ScriptedMessageBoxPresenter>();
  std::shared_ptr<MessageBoxPresenter> previous_;
};

// A style word and the button a presenter answers with when nobody chooses. The low bits pick the
// button set and bits 0x300 pick the default choice. For example, 0x201 is OK / Cancel with the
// third choice, which the set does not have, so the answer is OK = 1.
struct DefaultRow {
  unsigned style;
  int button;
};

// Button sets 0..6 with each default-button choice; a choice beyond the set means the first.
constexpr DefaultRow kDefaultRows[] = {
    {0x000, 1}, {0x100, 1},  {0x300, 1},                               // OK
    {0x001, 1}, {0x101, 2},  {0x201, 1},                               // OK / Cancel
    {0x002, 3}, {0x102, 4},  {0x202, 5},      {0x302, 3},              // Abort / Retry / Ignore
    {0x003, 6}, {0x103, 7},  {0x203, 2},      {0x303, 6},              // Yes / No / Cancel
    {0x004, 6}, {0x104, 7},  {0x204, 6},                               // Yes / No
    {0x005, 4}, {0x105, 2},  {0x205, 4},                               // Retry / Cancel
    {0x006, 2}, {0x106, 10}, {0x206, 11},     {0x306, 2},              // Cancel / Try / Continue
    {0x034, 6}, {0x134, 7},  {0x80000104, 7}, {0x00F, 1}, {0x107, 1},  // icons, odd sets
};

// The same table is checked against defaultButton and both presenters, so an unanswered box gives
// the same button everywhere. For example, 0x203 is Yes / No / Cancel with the third choice, which
// is Cancel = 2.
TEST(MessageBoxPresenterTest, DefaultButtonOfEveryButtonSet) {
  ConsoleMessageBoxPresenter console;
  ScriptedMessageBoxPresenter script;
  for (const DefaultRow& row : kDefaultRows) {
    SCOPED_TRACE(::testing::Message() << "style 0x" << std::hex << row.style);
    EXPECT_EQ(MessageBoxPresenter::defaultButton(row.style), row.button);
    ::testing::internal::CaptureStderr();
    // The console presenter writes its box to stderr, which is captured only to keep the test
    // output quiet; its return value is the default button.
    EXPECT_EQ(console.show(u"text", u"caption", row.style), row.button);
    ::testing::internal::GetCapturedStderr();
    // With an empty answer queue, the scripted presenter also falls back to the default button.
    EXPECT_EQ(script.show(u"text", u"caption", row.style), row.button);
  }
}

TEST(MessageBoxPresenterTest, ConsolePresenterWritesCaptionAndText) {
  ConsoleMessageBoxPresenter console;
  ::testing::internal::CaptureStderr();
  // Style 4 is Yes / No with the first choice as default, so the console answers kYes. The
  // char16_t é must come out as the UTF-8 bytes checked below.
  EXPECT_EQ(console.show(u"Disk full \u00E9", u"Print server", 4), MessageBoxPresenter::kYes);
  std::string out = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("Print server"), std::string::npos) << out;
  EXPECT_NE(out.find("Disk full \xC3\xA9"), std::string::npos) << out;
}

TEST(MessageBoxPresenterTest, InstallReturnsPreviousAndNullRestoresConsole) {
  auto script = std::make_shared<ScriptedMessageBoxPresenter>();
  auto before = MessageBoxPresenter::install(script);
  EXPECT_EQ(MessageBoxPresenter::current(), script);
  // Installing null puts a console presenter in place rather than leaving none, and still returns
  // the presenter it replaced.
  EXPECT_EQ(MessageBoxPresenter::install(nullptr), script);
  EXPECT_NE(dynamic_cast<ConsoleMessageBoxPresenter*>(MessageBoxPresenter::current().get()),
            nullptr);
  MessageBoxPresenter::install(before);
}

TEST_F(ScriptedBoxes, EveryFormClearsTheTopBitAndPassesItsTexts) {
  // The top bit is set here and must never reach the presenter: every recorded style below is
  // 0x10. Button set 0 is OK alone, so every form answers 1.
  const unsigned style = 0x80000010;
  EXPECT_EQ(ZRMessageBox(AString(u"a"), AString(u"b"), style), 1);
  EXPECT_EQ(ZRMessageBox(CString(u"c"), CString(u"d"), style), 1);
  EXPECT_EQ(ZRMessageBox(u"e", u"f", style), 1);
  // A narrow string is read as UTF-8, so these bytes arrive as u"café".
  EXPECT_EQ(ZRMessageBox("caf\xC3\xA9", "g", style), 1);
  EXPECT_EQ(ZRMessageBox("h", style), 1);
  // Null text and a null caption reach the presenter as empty strings.
  EXPECT_EQ(ZRMessageBox(static_cast<const char16_t*>(nullptr), nullptr, style), 1);
  const std::u16string expected[][2] = {{u"a", u"b"},         {u"c", u"d"}, {u"e", u"f"},
                                        {u"caf\u00E9", u"g"}, {u"h", u""},  {u"", u""}};
  auto calls = script_->calls();
  ASSERT_EQ(calls.size(), std::size(expected));
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].text, expected[i][0]) << i;
    EXPECT_EQ(calls[i].caption, expected[i][1]) << i;
    EXPECT_EQ(calls[i].style, 0x10u) << i;
    EXPECT_FALSE(calls[i].autoClose);
  }
}

TEST_F(ScriptedBoxes, ScriptedAnswersAreReturnedInOrder) {
  // Queued answers are used first in, first out. Style 3 is Yes / No / Cancel, so once the queue
  // is empty the third box gets the default, Yes.
  script_->queueAnswer(MessageBoxPresenter::kNo);
  script_->queueAnswer(MessageBoxPresenter::kCancel);
  EXPECT_EQ(ZRMessageBox(u"q1", u"", 3), MessageBoxPresenter::kNo);
  EXPECT_EQ(ZRMessageBox(u"q2", u"", 3), MessageBoxPresenter::kCancel);
  EXPECT_EQ(ZRMessageBox(u"q3", u"", 3), MessageBoxPresenter::kYes);  // queue empty: default
  EXPECT_EQ(script_->pendingAnswers(), 0u);
}

TEST_F(ScriptedBoxes, ResourceTextFromHostFirstThenOwnWithProgramCaption) {
  // A resource id takes the application title as its caption, and the style is passed with its top
  // bit cleared (0x80000001 becomes 1).
  EXPECT_EQ(ZRMessageBox(11703u, 0x80000001u), MessageBoxPresenter::kOk);
  StringResources::installHostModule({{11703, u"Host: overwrite?"}, {11704, u""}});
  EXPECT_EQ(ZRMessageBox(11703u, 1u), MessageBoxPresenter::kOk);
  // Host text is looked up first, but an empty host entry falls back to the program's own text for
  // that id.
  EXPECT_EQ(ZRMessageBox(11704u, 0u), MessageBoxPresenter::kOk);  // empty host text: own text
  auto calls = script_->calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].text, u"File with same name exists. Overwrite?");
  EXPECT_EQ(calls[0].style, 1u);
  EXPECT_EQ(calls[0].caption, u"zrutil_runtime_tests");
  EXPECT_EQ(calls[0].caption, MessageBoxPresenter::applicationTitle());
  EXPECT_EQ(calls[1].text, u"Host: overwrite?");
  EXPECT_EQ(calls[2].text, u"Failed to copy file");
}

TEST_F(ScriptedBoxes, MissingResourceAnswersOkAndShowsNothing) {
  script_->queueAnswer(MessageBoxPresenter::kCancel);
  // An unknown id answers kOk without calling the presenter, so the queued Cancel stays unused.
  EXPECT_EQ(ZRMessageBox(999999u, 0x80000001u), MessageBoxPresenter::kOk);
  EXPECT_TRUE(script_->calls().empty());
  EXPECT_EQ(script_->pendingAnswers(), 1u);
}

TEST_F(ScriptedBoxes, AutoBoxTakesAnEarlyScriptedAnswer) {
  script_->queueAnswer(MessageBoxPresenter::kOk);
  auto start = std::chrono::steady_clock::now();
  // The box has a 3600-second time, but the queued answer ends it at once. The 60-second bound
  // only shows that it did not wait its time out.
  ZRAutoMessageBox(3600, u"Printing", u"Queue");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  auto calls = script_->calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(calls[0].autoClose);
  EXPECT_EQ(calls[0].seconds, 3600u);
  EXPECT_EQ(calls[0].text, u"Printing");
  EXPECT_EQ(calls[0].caption, u"Queue");
  EXPECT_EQ(script_->pendingAnswers(), 0u);
}

TEST(ZRAutoMessageBoxTest, ConsolePresenterWritesTextAndStaysUpItsTime) {
  auto before = MessageBoxPresenter::install(std::make_shared<ConsoleMessageBoxPresenter>());
  ::testing::internal::CaptureStderr();
  auto start = std::chrono::steady_clock::now();
  // The console presenter stays up for the box's whole time, one second here; a null caption is
  // accepted.
  ZRAutoMessageBox(1, u"Job sent", nullptr);
  auto elapsed = std::chrono::steady_clock::now() - start;
  std::string out = ::testing::internal::GetCapturedStderr();
  MessageBoxPresenter::install(before);
  EXPECT_GE(elapsed, std::chrono::milliseconds(1000));
  EXPECT_NE(out.find("Job sent"), std::string::npos) << out;
}

}  // namespace

namespace {

// Boxes shown from several threads while the presenter is being replaced: every box reaches
// exactly one of the installed presenters.
TEST(MessageBoxPresenterThreadTest, BoxesWhilePresentersAreReplaced) {
  // Four threads each show 200 boxes while the main thread swaps the two presenters 200 times.
  // Style 0x101 is OK / Cancel with the second choice, so either presenter answers Cancel = 2.
  auto first = std::make_shared<ScriptedMessageBoxPresenter>();
  auto second = std::make_shared<ScriptedMessageBoxPresenter>();
  auto before = MessageBoxPresenter::install(first);
  constexpr int kThreads = 4, kBoxes = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < kBoxes; ++i) EXPECT_EQ(ZRMessageBox(u"t", u"c", 0x101), 2);
    });
  for (int i = 0; i < 200; ++i) MessageBoxPresenter::install(i % 2 ? first : second);
  for (auto& t : threads) t.join();
  MessageBoxPresenter::install(before);
  // The sum comes to exactly 800 only if no box is lost or shown twice while the presenter is
  // swapped.
  EXPECT_EQ(first->calls().size() + second->calls().size(), size_t{kThreads * kBoxes});
}

}  // namespace
