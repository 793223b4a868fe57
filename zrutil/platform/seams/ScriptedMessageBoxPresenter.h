// ScriptedMessageBoxPresenter: a presenter for test suites. It answers from a queue of scripted
// buttons (the box's default button when the queue is empty) and records every box it was asked
// to show.
//
//   auto script = std::make_shared<zr::platform::ScriptedMessageBoxPresenter>();
//   script->queueAnswer(zr::platform::MessageBoxPresenter::kCancel);
//   auto previous = zr::platform::MessageBoxPresenter::install(script);
//   ...   then check script->calls()
#pragma once
/// \file
/// \ingroup layer_platform

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "zrutil/platform/seams/MessageBoxPresenter.h"

namespace zr::platform {

/// A message box presenter for tests: scripted answers, recorded boxes, no display and no
/// waiting. All members are safe from several threads (one mutex guards the queue and the
/// record).
/// \ingroup layer_platform
class ZR_API ScriptedMessageBoxPresenter : public MessageBoxPresenter {
 public:
  /// One box as the presenter saw it.
  struct Call {
    std::u16string text;     ///< the box's text
    std::u16string caption;  ///< the box's caption
    unsigned style = 0;      ///< show: the style passed; showAuto: 0
    bool autoClose = false;  ///< true for showAuto
    unsigned seconds = 0;    ///< showAuto: the time given
  };

  /// Appends an answer; boxes take answers in the order queued.
  void queueAnswer(int button);
  /// The next queued answer, else defaultButton(style).
  int show(const std::u16string& text, const std::u16string& caption, unsigned style) override;
  /// The next queued answer (an early choice), else kCancel (closed by itself); never waits.
  int showAuto(unsigned seconds, const std::u16string& text,
               const std::u16string& caption) override;

  /// Every box shown so far, oldest first.
  std::vector<Call> calls() const;
  /// Answers still queued.
  size_t pendingAnswers() const;
  /// Forgets the recorded calls and the queued answers.
  void reset();

 private:
  mutable std::mutex m_mutex;
  std::deque<int> m_answers;
  std::vector<Call> m_calls;
};

}  // namespace zr::platform
