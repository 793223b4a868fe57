// The tool's message box presenter: a box the library raises while a command runs is one error
// line, answered at once with the box's default button.
#include "ErrorLineMessageBoxPresenter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "zrutil/core/ZRMessageBox.h"

namespace {

// Installs a presenter that writes into memory for the life of the object.
class InstalledPresenter {
 public:
  InstalledPresenter()
      : m_file(open_memstream(&m_text, &m_size)),
        m_previous(zr::platform::MessageBoxPresenter::install(
            std::make_shared<tool::ErrorLineMessageBoxPresenter>(m_file))) {}
  ~InstalledPresenter() {
    zr::platform::MessageBoxPresenter::install(m_previous);
    std::fclose(m_file);
    std::free(m_text);
  }
  InstalledPresenter(const InstalledPresenter&) = delete;
  InstalledPresenter& operator=(const InstalledPresenter&) = delete;

  /// What was written since the last call.
  std::string take() {
    std::fflush(m_file);
    std::string out(m_text, m_size);
    std::rewind(m_file);
    return out;
  }

 private:
  char* m_text = nullptr;
  size_t m_size = 0;
  FILE* m_file;
  std::shared_ptr<zr::platform::MessageBoxPresenter> m_previous;
};

TEST(ErrorLineMessageBoxPresenterTest, ABoxIsOneErrorLineAnsweredWithItsDefaultButton) {
  InstalledPresenter presenter;
  const struct {
    const char16_t* text;
    unsigned style;
    int answer;
    const char* line;
  } rows[] = {
      {u"Failed to unzip the downloaded file.", 0x0, 1,
       "zrutil: Failed to unzip the downloaded file.\n"},
      {u"Replace the file?", 0x4 | 0x100, 7, "zrutil: Replace the file?\n"},  // Yes/No, second
      {u"Retry?", 0x5, 4, "zrutil: Retry?\n"},                                // Retry/Cancel
      {u"Cannot copy:\n  /srv/a.ps\r\n\tDisk full\n", 0x1, 1,
       "zrutil: Cannot copy: /srv/a.ps Disk full\n"},
      {u"caf\u00e9 \u2116 7", 0x0, 1, "zrutil: caf\u00e9 \u2116 7\n"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ZRMessageBox(row.text, u"zrutil", row.style), row.answer) << row.line;
    EXPECT_EQ(presenter.take(), row.line);
  }
}

TEST(ErrorLineMessageBoxPresenterTest, ASelfClosingBoxDoesNotWait) {
  InstalledPresenter presenter;
  const auto start = std::chrono::steady_clock::now();
  ZRAutoMessageBox(30, u"Update installed.\nRestart the server.", u"zrutil");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(presenter.take(), "zrutil: Update installed. Restart the server.\n");
}

}  // namespace
