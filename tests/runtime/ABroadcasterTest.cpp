// Broadcasting: channels and attachment, suspended listeners, listeners that detach themselves
// or others during a broadcast, nested broadcasts on the same channel, a channel closed during
// its own broadcast, and listeners that throw (logged, the broadcast goes on).
#include "zrutil/runtime/ABroadcaster.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/ScratchDir.h"
#include "zrutil/platform/win/CException.h"

namespace {

// Records its calls in a shared journal and then runs `action`, if any.
struct Listener : AListener {
  // The journal is shared with the fixture and not owned by the listener.
  Listener(std::string n, std::vector<std::string>* j) : name(std::move(n)), journal(j) {}
  long long receiveMessage(unsigned int channel, unsigned long long wParam,
                           long long lParam) override {
    // Entries read name:channel:wParam:lParam, e.g. "a:2:7:-3".
    journal->push_back(name + ":" + std::to_string(channel) + ":" + std::to_string(wParam) + ":" +
                       std::to_string(lParam));
    // The action runs after the entry, so the journal shows the call even when the action detaches
    // someone or throws.
    if (action) action();
    return 0;
  }
  std::string name;
  std::vector<std::string>* journal;
  std::function<void()> action;
};

class ABroadcasterTest : public ::testing::Test {
 protected:
  std::vector<std::string> journal;
  // Declared after journal so that its address is valid when the listeners are built.
  Listener a{"a", &journal}, b{"b", &journal}, c{"c", &journal};
  ABroadcaster caster;
};

TEST_F(ABroadcasterTest, ChannelsAndAttachment) {
  // An unopened channel gives -1 from broadcast and 0 from detach and close.
  EXPECT_EQ(caster.broadcastMessage(1, 0, 0), -1);
  EXPECT_EQ(caster.detachListener(1, &a), 0);
  EXPECT_EQ(caster.closeMsgChannel(1), 0);
  // Opening returns 1 the first time and 0 if the channel is already open.
  EXPECT_EQ(caster.openMsgChannel(1), 1);
  EXPECT_EQ(caster.openMsgChannel(1), 0);
  EXPECT_EQ(caster.attachListener(2, &a), 1);  // opens channel 2
  // A duplicate attachment or a null listener is refused with 0.
  EXPECT_EQ(caster.attachListener(2, &a), 0);
  EXPECT_EQ(caster.attachListener(2, nullptr), 0);
  EXPECT_EQ(caster.attachListener(2, &b), 1);
  EXPECT_EQ(caster.attachListener(1, &c), 1);
  EXPECT_EQ(caster.broadcastMessage(2, 7, -3), 0);
  EXPECT_EQ(caster.broadcastMessage(1, 0, 0), 0);
  // Listeners are called in the order they were attached, and only those on the broadcast channel.
  EXPECT_EQ(journal, (std::vector<std::string>{"a:2:7:-3", "b:2:7:-3", "c:1:0:0"}));

  journal.clear();
  // c is attached only to channel 1, so detaching it from channel 2 finds nothing.
  EXPECT_EQ(caster.detachListener(2, &c), 0);
  EXPECT_EQ(caster.detachListener(2, &a), 1);
  EXPECT_EQ(caster.detachListener(2, &a), 0);
  caster.broadcastMessage(2, 0, 0);
  EXPECT_EQ(journal, (std::vector<std::string>{"b:2:0:0"}));
  EXPECT_EQ(caster.closeMsgChannel(2), 1);
  EXPECT_EQ(caster.broadcastMessage(2, 0, 0), -1);
}

// A listener as a host ported from Windows writes it, with the __int64 spelling (Listener
// above writes long long: both override the one virtual).
struct WindowsListener : AListener {
  __int64 receiveMessage(unsigned int, unsigned __int64 wParam, __int64 lParam) override {
    lastW = wParam;
    lastL = lParam;
    return 0;
  }
  unsigned __int64 lastW = 0;
  __int64 lastL = 0;
};

TEST_F(ABroadcasterTest, BothSpellingsOverrideAndTheParametersKeep64Bits) {
  WindowsListener w;
  caster.attachListener(1, &w);
  caster.attachListener(1, &a);
  EXPECT_EQ(caster.broadcastMessage(1, 0xFEDCBA9876543210ULL, -0x123456789ALL), 0);
  EXPECT_EQ(w.lastW, 0xFEDCBA9876543210ULL);
  EXPECT_EQ(w.lastL, -0x123456789ALL);
  // The journal prints both values in decimal, so the 64-bit wParam and the negative lParam arrive
  // unchanged in both spellings.
  EXPECT_EQ(journal, (std::vector<std::string>{"a:1:18364758544493064720:-78187493530"}));
}

TEST_F(ABroadcasterTest, SuspendedListenerHearsNothingUntilResumed) {
  caster.attachListener(1, &a);
  caster.attachListener(1, &b);
  a.suspendListening();
  // Suspensions are counted, so after two of them one resume is not enough.
  a.suspendListening();
  caster.broadcastMessage(1, 1, 0);
  a.resumeListening();
  EXPECT_FALSE(a.isListening());
  caster.broadcastMessage(1, 2, 0);
  a.resumeListening();
  a.resumeListening();  // one too many: ignored
  EXPECT_TRUE(a.isListening());
  caster.broadcastMessage(1, 3, 0);
  EXPECT_EQ(journal, (std::vector<std::string>{"b:1:1:0", "b:1:2:0", "a:1:3:0", "b:1:3:0"}));

  // A copy takes over the suspension state of its source at the moment of copying.
  Listener copy(a);
  a.suspendListening();
  Listener suspendedCopy(a);
  EXPECT_TRUE(copy.isListening());
  EXPECT_FALSE(suspendedCopy.isListening());
}

TEST_F(ABroadcasterTest, ListenersDetachThemselvesAndOthersDuringABroadcast) {
  caster.attachListener(1, &a);
  caster.attachListener(1, &b);
  caster.attachListener(1, &c);
  a.action = [&] { caster.detachListener(1, &a); };
  // c is detached before its turn, so c is skipped in the first broadcast, and a, already
  // detached, is absent from the second.
  b.action = [&] { caster.detachListener(1, &c); };  // the next one: not called any more
  caster.broadcastMessage(1, 1, 0);
  caster.broadcastMessage(1, 2, 0);
  EXPECT_EQ(journal, (std::vector<std::string>{"a:1:1:0", "b:1:1:0", "b:1:2:0"}));
  EXPECT_EQ(caster.attachListener(1, &a), 1);  // detached for good, so it attaches again
}

TEST_F(ABroadcasterTest, NestedBroadcastOnTheSameChannelKeepsTheOuterWalkSafe) {
  caster.attachListener(1, &a);
  caster.attachListener(1, &b);
  caster.attachListener(1, &c);
  // depth lets only the first call of a start a nested broadcast; the inner call of a returns at
  // once.
  int depth = 0;
  a.action = [&] {
    if (depth++ != 0) return;
    caster.broadcastMessage(1, 9, 0);  // a, b, c again
    // The outer broadcast still runs: detaching now must not disturb its walk.
    caster.detachListener(1, &b);
    caster.attachListener(1, &b);  // and back, at the end
  };
  caster.broadcastMessage(1, 1, 0);
  // The outer walk goes on after a: b was moved to the end, so c is called before b.
  EXPECT_EQ(journal, (std::vector<std::string>{"a:1:1:0", "a:1:9:0", "b:1:9:0", "c:1:9:0",
                                               "c:1:1:0", "b:1:1:0"}));
  journal.clear();
  caster.broadcastMessage(1, 2, 0);
  EXPECT_EQ(journal, (std::vector<std::string>{"a:1:2:0", "c:1:2:0", "b:1:2:0"}));
}

TEST_F(ABroadcasterTest, ChannelClosedDuringItsBroadcastEndsIt) {
  caster.attachListener(1, &a);
  caster.attachListener(1, &b);
  // Closing the channel from a's action ends the broadcast before b, yet this broadcast still
  // returns 0.
  a.action = [&] { EXPECT_EQ(caster.closeMsgChannel(1), 1); };
  EXPECT_EQ(caster.broadcastMessage(1, 0, 0), 0);
  EXPECT_EQ(journal, (std::vector<std::string>{"a:1:0:0"}));
  EXPECT_EQ(caster.broadcastMessage(1, 0, 0), -1);
}

TEST_F(ABroadcasterTest, ThrowingListenersAreLoggedAndTheBroadcastGoesOn) {
  ScratchDir scratch;
  // The log is written under the directory named by ZRUTIL_APPDIR, in its Temp folder, which is
  // created next.
  ScopedEnv appDir("ZRUTIL_APPDIR", scratch.path().c_str());
  std::filesystem::create_directory(scratch.at("Temp"));
  Listener d{"d", &journal};
  caster.attachListener(5, &a);
  caster.attachListener(5, &b);
  caster.attachListener(5, &c);
  caster.attachListener(5, &d);
  a.action = [] { throw std::runtime_error("ruler gone"); };
  // The three listeners throw a standard exception, a heap CException pointer and a plain int;
  // each is caught, and d is still called.
  b.action = [] { throw new CException(); };
  c.action = [] { throw 42; };
  EXPECT_EQ(caster.broadcastMessage(5, 0, 0), 0);
  EXPECT_EQ(journal, (std::vector<std::string>{"a:5:0:0", "b:5:0:0", "c:5:0:0", "d:5:0:0"}));
  const std::string log = readAll(scratch.at("Temp/kxLog.log"));
  EXPECT_NE(log.find("| E |"), std::string::npos);
  EXPECT_NE(log.find("|Listener of channel 5 threw: ruler gone\r\n"), std::string::npos) << log;
  // A non-standard exception such as the int 42 is logged as an unknown exception.
  EXPECT_NE(log.find("|Listener of channel 5 threw: an unknown exception\r\n"), std::string::npos);
}

}  // namespace
