// ABroadcaster and AListener: synchronous publish/subscribe. A broadcaster owns numbered
// channels; listeners attach to channels; broadcastMessage calls every attached listener of a
// channel that is not suspended, in attachment order, on the caller's thread.
//
//   class Ruler : public AListener {
//     __int64 receiveMessage(unsigned ch, unsigned __int64 w, __int64 l) override;
//   };
//   doc.attachListener(kUnitsChanged, &ruler);  doc.broadcastMessage(kUnitsChanged, 0, 0);
#pragma once
/// \file
/// \ingroup layer_runtime

#include "zrutil/collections/APosition.h"
#include "zrutil/collections/APtrList.h"
#include "zrutil/platform/base/ZRExport.h"
#include "zrutil/platform/win/WinTypes.h"

/// A receiver of broadcasts. It does not know the broadcasters it is attached to: detach it
/// before destroying it.
/// \ingroup layer_runtime
class ZR_API AListener {
 public:
  /// Listening (no suspension).
  AListener() = default;
  /// Copies the suspension count.
  AListener(const AListener& other) = default;
  /// Copies the suspension count; the attachments of either object are not touched.
  AListener& operator=(const AListener& other) = default;
  virtual ~AListener();

  /// Called for each broadcast on an attached channel while listening; the result is not
  /// used. An exception it throws is logged and does not stop the broadcast. `__int64` is
  /// `long long`: an override may spell it either way.
  virtual __int64 receiveMessage(unsigned int channel, unsigned __int64 wParam, __int64 lParam) = 0;

  /// Suspensions count: each suspendListening needs its resumeListening.
  void suspendListening() { ++m_suspendCount; }
  /// A resume without a suspension is ignored (the count never goes below 0).
  void resumeListening() {
    if (m_suspendCount > 0) --m_suspendCount;
  }
  /// True when no suspension is pending: broadcasts reach receiveMessage.
  bool isListening() const { return m_suspendCount == 0; }

 private:
  int m_suspendCount = 0;
};

/// Not synchronised: a broadcaster and its listeners belong to one thread at a time (the
/// user interface's, as a rule), and broadcasts run on the caller's thread.
///
/// During a broadcast a listener may attach or detach listeners (itself or others) on any
/// channel, start another broadcast (also on the same channel), and open or close channels:
/// a detached listener is not called again, not even later in the running broadcast; a
/// listener attached during a broadcast on its channel may or may not be called by it (it is
/// when the walk has not yet reached the end of the list); a channel closed during its own
/// broadcast ends that broadcast and is freed when the broadcast returns. The broadcaster
/// itself must not be destroyed during one of its broadcasts.
/// \ingroup layer_runtime
class ZR_API ABroadcaster {
 public:
  ABroadcaster() = default;
  ABroadcaster(const ABroadcaster&) = delete;
  ABroadcaster& operator=(const ABroadcaster&) = delete;
  /// Frees every channel (the listeners are not touched).
  virtual ~ABroadcaster();

  /// 1 when the channel was added (at the end of the list), 0 when it exists.
  int openMsgChannel(unsigned int channel);
  /// 1 when the channel was closed and freed (its listeners are not touched), 0 when there is
  /// none.
  int closeMsgChannel(unsigned int channel);
  /// Appends `listener` to the channel, opening the channel when missing. 1 when attached; 0
  /// when it is attached already or is null.
  int attachListener(unsigned int channel, AListener* listener);
  /// 1 when `listener` was attached to the channel and no longer is; 0 when the channel or the
  /// listener is not found.
  int detachListener(unsigned int channel, AListener* listener);
  /// Calls receiveMessage(channel, wParam, lParam) on each attached listener that is
  /// listening. 0, or -1 when there is no such channel. Exceptions of listeners are caught and
  /// logged (level 'E'); a framework exception (CException*) is deleted.
  virtual __int64 broadcastMessage(unsigned int channel, unsigned __int64 wParam, __int64 lParam);

 protected:
  /// The channel's position in the channel list, or null.
  POSITION findChannel(unsigned int channel) const;

 private:
  APtrList m_channels;
};
