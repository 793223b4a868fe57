// Channels of listeners and synchronous broadcasts over them.
#include "zrutil/runtime/ABroadcaster.h"

#include <cxxabi.h>

#include <exception>

#include "zrutil/core/AString.h"
#include "zrutil/platform/win/CException.h"
#include "zrutil/runtime/KX_LOG.h"

namespace {

// One numbered channel. Its `listeners` holds AListener pointers, and also nulls left by detaches
// made while `busy` is not 0.
struct Channel {
  explicit Channel(unsigned int n) : number(n) {}
  unsigned int number;
  // Broadcasts running on the channel (nested ones included). While it is not 0, detached
  // entries are only set to null, so that the walks' positions stay valid.
  int busy = 0;
  bool closed = false;  // closed during a broadcast: freed when the last one returns
  APtrList listeners;
};

Channel* channelAt(const APtrList& list, POSITION pos) {
  return static_cast<Channel*>(list.GetAt(pos));
}

// The position is saved before GetNext advances it, so RemoveAt of the saved entry does not break
// the walk. This drops the null entries that detaches made during broadcasts.
void removeDetached(Channel& ch) {
  for (POSITION pos = ch.listeners.GetHeadPosition(); pos != nullptr;) {
    const POSITION at = pos;
    if (ch.listeners.GetNext(pos) == nullptr) ch.listeners.RemoveAt(at);
  }
}

// Ends one broadcast on the channel, also when a listener's pthread_exit unwinds through it.
struct BusyScope {
  explicit BusyScope(Channel* c) : ch(c) { ++ch->busy; }
  // Only the outermost broadcast cleans up. Nested broadcasts take busy 1→2→1 with no cleanup; the
  // last return goes 1→0 and then frees a closed channel (already unlinked by closeMsgChannel) or
  // prunes nulls.
  ~BusyScope() {
    if (--ch->busy != 0) return;
    if (ch->closed) {
      delete ch;
    } else {
      removeDetached(*ch);
    }
  }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
  Channel* ch;
};

void logListenerFault(unsigned int channel, const char* what) {
  KX_LOG::KXLogHelper(__FILE__, __LINE__, 'E')
      .Log("Listener of channel %u threw: %s", channel, what);
}

}  // namespace

AListener::~AListener() = default;

ABroadcaster::~ABroadcaster() {
  for (POSITION pos = m_channels.GetHeadPosition(); pos != nullptr;) {
    delete static_cast<Channel*>(m_channels.GetNext(pos));
  }
  m_channels.RemoveAll();
}

// The position is captured before GetNext moves past the entry. The search is linear in the number
// of channels.
POSITION ABroadcaster::findChannel(unsigned int channel) const {
  for (POSITION pos = m_channels.GetHeadPosition(); pos != nullptr;) {
    const POSITION at = pos;
    if (static_cast<const Channel*>(m_channels.GetNext(pos))->number == channel) return at;
  }
  return nullptr;
}

int ABroadcaster::openMsgChannel(unsigned int channel) {
  if (findChannel(channel) != nullptr) return 0;
  m_channels.AddTail(new Channel(channel));
  return 1;
}

// The channel is unlinked at once, so later lookups miss it even while a broadcast still walks it;
// freeing waits for BusyScope when busy.
int ABroadcaster::closeMsgChannel(unsigned int channel) {
  const POSITION pos = findChannel(channel);
  if (pos == nullptr) return 0;
  Channel* ch = channelAt(m_channels, pos);
  m_channels.RemoveAt(pos);
  if (ch->busy != 0) {
    ch->closed = true;
  } else {
    delete ch;
  }
  return 1;
}

int ABroadcaster::attachListener(unsigned int channel, AListener* listener) {
  if (listener == nullptr) return 0;
  openMsgChannel(channel);
  // The lookup cannot return null, because openMsgChannel has just made sure the channel exists.
  Channel* ch = channelAt(m_channels, findChannel(channel));
  if (ch->listeners.Find(listener) != nullptr) return 0;
  ch->listeners.AddTail(listener);
  return 1;
}

int ABroadcaster::detachListener(unsigned int channel, AListener* listener) {
  const POSITION cpos = findChannel(channel);
  if (cpos == nullptr || listener == nullptr) return 0;
  Channel* ch = channelAt(m_channels, cpos);
  const POSITION pos = ch->listeners.Find(listener);
  if (pos == nullptr) return 0;
  // While a broadcast runs, the entry becomes null instead of being removed, so the walk's saved
  // position stays valid and the broadcast skips the entry.
  if (ch->busy != 0) {
    ch->listeners.SetAt(pos, nullptr);
  } else {
    ch->listeners.RemoveAt(pos);
  }
  return 1;
}

__int64 ABroadcaster::broadcastMessage(unsigned int channel, unsigned __int64 wParam,
                                       __int64 lParam) {
  const POSITION cpos = findChannel(channel);
  if (cpos == nullptr) return -1;
  Channel* ch = channelAt(m_channels, cpos);
  BusyScope scope(ch);
  // GetNext advances before the listener runs. A listener appended during the walk is still
  // reached, and closing the channel ends the loop at the next step.
  for (POSITION pos = ch->listeners.GetHeadPosition(); pos != nullptr && !ch->closed;) {
    AListener* listener = static_cast<AListener*>(ch->listeners.GetNext(pos));
    if (listener == nullptr || !listener->isListening()) continue;
    try {
      listener->receiveMessage(channel, wParam, lParam);
    } catch (abi::__forced_unwind&) {
      throw;  // the thread is leaving (pthread_exit): let it
    } catch (CException* e) {
      logListenerFault(channel, AString(e->GetErrorText()).toStdString().c_str());
      e->Delete();
    } catch (const std::exception& e) {
      logListenerFault(channel, e.what());
    } catch (...) {
      logListenerFault(channel, "an unknown exception");
    }
  }
  // Always 0 once the channel exists; listeners' results and exceptions do not change it.
  return 0;
}
