// Child processes started from an argument vector, tracked through their pidfds.
#include "zrutil/runtime/KXProcess.h"

#include <string>

#include "zrutil/platform/os/ChildProcess.h"
#include "zrutil/platform/os/FileSystem.h"

using zr::platform::ChildProcess;
using zr::platform::FileSystem;

namespace {

// Any value outside the three named classes gets nice 0, the normal priority.
int niceFor(KXProcess::EProcessPriority priority) {
  switch (priority) {
    case KXProcess::ePriorityIdle:
      return 19;
    case KXProcess::ePriorityHigh:
      return -10;
    default:
      return 0;
  }
}

// The native form of `text`; false when it holds a NUL, which no argument or path can carry.
bool toNative(const AString& text, std::string& out) {
  // A NUL would cut the C string handed to the spawn, so such a text is refused instead of being
  // passed on shortened.
  out = FileSystem::toNative(text.view());
  return out.find('\0') == std::string::npos;
}

}  // namespace

// An empty working directory converts to an empty native string, which Start passes on as "none".
KXProcess::KXProcess(const AFilePath& program) : m_program(program), m_workingDirectory(u"") {}

KXProcess::KXProcess(const KXProcess& other)
    : m_program(other.m_program),
      m_workingDirectory(other.m_workingDirectory),
      m_parameterText(other.m_parameterText),
      m_parameters(other.m_parameters),
      m_child(other.m_child),
      m_handle(ChildProcess::duplicateHandle(other.m_handle)),
      m_captureOutput(other.m_captureOutput) {}

KXProcess& KXProcess::operator=(const KXProcess& other) {
  if (this == &other) return *this;
  // The old handle is closed and this object's share of its child dropped before the other's are
  // taken.
  Release();
  m_program = other.m_program;
  m_workingDirectory = other.m_workingDirectory;
  m_parameterText = other.m_parameterText;
  m_parameters = other.m_parameters;
  m_child = other.m_child;
  m_handle = ChildProcess::duplicateHandle(other.m_handle);
  m_captureOutput = other.m_captureOutput;
  return *this;
}

KXProcess::~KXProcess() {
  Release();
}

void KXProcess::Release() {
  ChildProcess::closeHandle(m_handle);
  // -1 is what IsValid, Wait and Kill test for "not started".
  m_handle = -1;
  m_child.reset();  // the last owner reaps the child, now or when it ends
}

void KXProcess::AddParameter(const AString& parameter) {
  // The quoted form feeds only GetCommandLine, for its length check and logs. The argument itself
  // is stored unquoted and is passed as is.
  m_parameterText += u"\"";
  m_parameterText += parameter;
  m_parameterText += u"\" ";
  m_parameters.push_back(parameter);
}

void KXProcess::SetWorkingDirectory(const AFilePath& folder) {
  m_workingDirectory = folder;
}

AString KXProcess::GetCommandLine() const {
  AString line(u"\"");
  // For example, "/usr/bin/lpr" with the parameter job 1.ps gives "/usr/bin/lpr" "job 1.ps"
  // followed by a blank.
  line += m_program.GetFullPath();
  line += u"\" ";
  line += m_parameterText;
  return line;
}

int KXProcess::Start(EProcessPriority priority) {
  Release();
  // Release has already run, so a refused start leaves this object without any child.
  if (GetCommandLine().GetLength() > kMaxCommandLine) return 0;
  std::string program, folder;
  if (!toNative(m_program.GetFullPath(), program)) return 0;
  if (!toNative(m_workingDirectory.GetFullPath(), folder)) return 0;  // "" for none
  std::vector<std::string> args(m_parameters.size());
  for (size_t i = 0; i < m_parameters.size(); ++i) {
    if (!toNative(m_parameters[i], args[i])) return 0;
  }
  int error = 0;
  std::shared_ptr<ChildProcess> child =
      ChildProcess::spawn(program, args, folder, niceFor(priority), error, m_captureOutput);
  if (!child) return 0;
  m_child = std::move(child);
  // A negative handle leaves m_handle at -1. Start still returns 1, but IsValid, Wait and Kill
  // then give 0, while GetProcessId and ReadOutput still work through m_child.
  if (m_child->handle() >= 0) {
    m_handle = ChildProcess::duplicateHandle(m_child->handle());
    // Without its own descriptor the child could not be waited on or killed, so it is killed at
    // once and Start fails.
    if (m_handle < 0) {       // no descriptor left: do not leave an untracked program running
      (void)m_child->kill();  // false only when it has ended already
      m_child.reset();
      return 0;
    }
  }
  return 1;
}

int KXProcess::IsValid() const {
  return m_handle >= 0 ? 1 : 0;
}

int KXProcess::IsAlive() const {
  // A time-out of 0 only polls: waitHandle is true once the child has ended.
  return IsValid() && !ChildProcess::waitHandle(m_handle, 0) ? 1 : 0;
}

int KXProcess::Wait(unsigned int timeoutMs, int* exitCode) {
  if (!IsValid() || !ChildProcess::waitHandle(m_handle, timeoutMs)) return 0;
  int code = kUnknownExitCode;
  // When the status cannot be read, Wait returns 0 and leaves *exitCode unchanged.
  if (!m_child->exitCode(code)) return 0;
  if (exitCode != nullptr) *exitCode = code;
  return 1;
}

int KXProcess::Wait(int* exitCode) {
  return Wait(kInfinite, exitCode);
}

int KXProcess::Kill() {
  // A valid handle implies m_child is set, since both are set in Start and copies, and both are
  // cleared in Release.
  return IsValid() && m_child->kill() ? 1 : 0;
}

int KXProcess::ReadOutput(std::string& out, size_t maxBytes, unsigned int timeoutMs) {
  // The test is on m_child and not on the handle, so output can still be read when no pidfd is
  // tracked.
  return m_child && m_child->readOutput(out, maxBytes, timeoutMs) ? 1 : 0;
}

DWORD KXProcess::GetProcessId() const {
  return m_child ? static_cast<DWORD>(m_child->pid()) : 0;
}
