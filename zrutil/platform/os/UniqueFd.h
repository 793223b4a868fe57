// UniqueFd: a file descriptor with one owner, closed when the owner goes, so that no early return
// or exception leaks it. Move-only.
//
//   zr::platform::UniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC));
//   if (!fd) return errno;
//   ... read(fd.get(), ...) ...            // closed at the end of the scope
//   return fd.close();                     // or closed here, to see why a close failed
#pragma once
/// \file
/// \ingroup layer_platform

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace zr::platform {

/// Owns a descriptor (or none: -1). Closing treats EINTR as closed, as Linux does.
/// \ingroup layer_platform
class UniqueFd {
 public:
  /// Owns `fd`; -1 (or any negative value) owns nothing.
  explicit UniqueFd(int fd = -1) noexcept : fd_(fd < 0 ? -1 : fd) {}
  ~UniqueFd() { close(); }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  /// Takes over `other`'s descriptor; `other` owns nothing afterwards.
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  /// Closes what this owns, then takes over `other`'s descriptor.
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }

  /// The descriptor, still owned; -1 for none.
  int get() const noexcept { return fd_; }
  /// Whether a descriptor is owned.
  explicit operator bool() const noexcept { return fd_ >= 0; }
  /// Gives up the descriptor without closing it; the caller owns it now.
  [[nodiscard]] int release() noexcept { return std::exchange(fd_, -1); }
  /// Closes what this owns and owns `fd` instead.
  void reset(int fd = -1) noexcept {
    close();
    fd_ = fd < 0 ? -1 : fd;
  }
  /// Closes what this owns: 0, or the errno of a failed close (the descriptor is gone either
  /// way). 0 when nothing is owned.
  int close() noexcept {
    if (fd_ < 0) return 0;
    const int fd = std::exchange(fd_, -1);
    return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
  }

 private:
  int fd_;
};

}  // namespace zr::platform
