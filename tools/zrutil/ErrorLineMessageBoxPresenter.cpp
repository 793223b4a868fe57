// ErrorLineMessageBoxPresenter: message boxes as error lines of the tool.
#include "ErrorLineMessageBoxPresenter.h"

#include "Tool.h"

namespace tool {

std::string ErrorLineMessageBoxPresenter::line(const std::u16string& text) {
  std::string words;
  bool blank = false;  // a run of blanks and control characters is written as one blank
  for (const char c : utf8(text)) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f || c == ' ') {
      blank = !words.empty();
      continue;
    }
    if (blank) words += ' ';
    blank = false;
    words += c;
  }
  return "zrutil: " + words + "\n";
}

int ErrorLineMessageBoxPresenter::show(const std::u16string& text, const std::u16string&,
                                       unsigned style) {
  const std::string out = line(text);
  std::fwrite(out.data(), 1, out.size(), m_out);
  std::fflush(m_out);
  return defaultButton(style);
}

int ErrorLineMessageBoxPresenter::showAuto(unsigned, const std::u16string& text,
                                           const std::u16string&) {
  const std::string out = line(text);
  std::fwrite(out.data(), 1, out.size(), m_out);
  std::fflush(m_out);
  return kCancel;
}

}  // namespace tool
