// ErrorLineMessageBoxPresenter: the tool's answer to the message boxes the library raises while a
// command runs. A script reads standard error, so each box is one error line, "zrutil: TEXT",
// answered at once with the box's default button; main installs it before the command runs.
//
//   zr::platform::MessageBoxPresenter::install(
//       std::make_shared<tool::ErrorLineMessageBoxPresenter>());
#pragma once

#include <cstdio>
#include <string>

#include "zrutil/platform/seams/MessageBoxPresenter.h"

namespace tool {

/// Writes each box as one line on a stream (standard error unless given) and answers it
/// without waiting. Line ends and other control characters of the text become blanks, so that
/// a box is never more than one line. Thread-safe: each line is one write.
class ErrorLineMessageBoxPresenter : public zr::platform::MessageBoxPresenter {
 public:
  explicit ErrorLineMessageBoxPresenter(FILE* out = stderr) : m_out(out) {}

  /// Writes "zrutil: TEXT" and returns the default button of `style`.
  int show(const std::u16string& text, const std::u16string& caption, unsigned style) override;
  /// Writes "zrutil: TEXT" and returns kCancel at once, as a box that closed by itself.
  int showAuto(unsigned seconds, const std::u16string& text,
               const std::u16string& caption) override;

  /// The line written for a box of `text`, with its line end.
  static std::string line(const std::u16string& text);

 private:
  FILE* m_out;
};

}  // namespace tool
