// FuzzInputFile: one fuzz input written to a file of this process in the temporary folder, for
// readers that take a path. The file is removed when the input is done, so that a run ended by
// its time limit (or killed) leaves at most the one file of the input it was on.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

class FuzzInputFile {
 public:
  /// Writes `size` bytes to "<temporary folder>/<stem>_<pid><extension>".
  FuzzInputFile(const char* stem, const char* extension, const uint8_t* data, size_t size)
      : narrow_((std::filesystem::temp_directory_path() /
                 (std::string(stem) + "_" + std::to_string(getpid()) + extension))
                    .string()),
        wide_(narrow_.begin(), narrow_.end()) {
    if (FILE* f = std::fopen(narrow_.c_str(), "wb")) {
      ok_ = std::fwrite(data, 1, size, f) == size;
      ok_ = std::fclose(f) == 0 && ok_;
    }
  }
  ~FuzzInputFile() { std::remove(narrow_.c_str()); }
  FuzzInputFile(const FuzzInputFile&) = delete;
  FuzzInputFile& operator=(const FuzzInputFile&) = delete;

  bool ok() const { return ok_; }
  const std::string& narrow() const { return narrow_; }
  /// The path as UTF-16 (the temporary folder's path is taken to be ASCII).
  const std::u16string& wide() const { return wide_; }

 private:
  std::string narrow_;
  std::u16string wide_;
  bool ok_ = false;
};
