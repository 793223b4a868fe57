// The scripted message box presenter: queued answers and a record of every box.
#include "zrutil/platform/seams/ScriptedMessageBoxPresenter.h"

namespace zr::platform {

// Answers leave in the order queued. They are not checked against the Button codes, so any int
// comes back from show or showAuto as given.
void ScriptedMessageBoxPresenter::queueAnswer(int button) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_answers.push_back(button);
}

int ScriptedMessageBoxPresenter::show(const std::u16string& text, const std::u16string& caption,
                                      unsigned style) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // The box is recorded before an answer is chosen, so calls() also lists boxes that got the
  // default answer.
  m_calls.push_back(Call{text, caption, style, false, 0});
  if (m_answers.empty()) return defaultButton(style);
  int answer = m_answers.front();
  m_answers.pop_front();
  return answer;
}

int ScriptedMessageBoxPresenter::showAuto(unsigned seconds, const std::u16string& text,
                                          const std::u16string& caption) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_calls.push_back(Call{text, caption, 0, true, seconds});
  // An empty queue means the box closed by itself; nothing sleeps, so tests never wait the given
  // seconds.
  if (m_answers.empty()) return kCancel;
  int answer = m_answers.front();
  m_answers.pop_front();
  return answer;
}

// Returns a copy taken under the lock, so callers can read it while other threads keep showing
// boxes.
std::vector<ScriptedMessageBoxPresenter::Call> ScriptedMessageBoxPresenter::calls() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_calls;
}

size_t ScriptedMessageBoxPresenter::pendingAnswers() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_answers.size();
}

// Clears both lists, so the next test sees no leftover answers or calls.
void ScriptedMessageBoxPresenter::reset() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_answers.clear();
  m_calls.clear();
}

}  // namespace zr::platform
