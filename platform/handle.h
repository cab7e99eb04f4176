#pragma once
// Owners of Windows handles (kernel handles, GDI objects, Internet handles, sockets), so
// that no early return leaks one. none is the value that stands for no handle.
#include <windows.h>
#include <objbase.h>

#include <utility>

template <typename Handle, auto close, Handle none = Handle{}>
class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(Handle handle) : handle_(handle) {}
  OwnedHandle(OwnedHandle&& other) noexcept : handle_(std::exchange(other.handle_, none)) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) reset(std::exchange(other.handle_, none));
    return *this;
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() { reset(); }

  Handle get() const { return handle_; }
  explicit operator bool() const { return handle_ != none; }
  Handle release() { return std::exchange(handle_, none); }
  void reset(Handle handle = none) {
    if (handle_ != none) close(handle_);
    handle_ = handle;
  }

 private:
  Handle handle_ = none;
};

// A kernel handle; INVALID_HANDLE_VALUE, which CreateFile gives on failure, counts as none.
class ScopedHandle : public OwnedHandle<HANDLE, CloseHandle> {
 public:
  ScopedHandle() = default;
  explicit ScopedHandle(HANDLE handle)
      : OwnedHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
};

// A brush, font or bitmap.
template <typename Handle>
using GdiObject = OwnedHandle<Handle, DeleteObject>;

// Memory that the shell or COM hands over to the caller (an item ID list, a text).
template <typename Pointer>
using CoTaskMemory = OwnedHandle<Pointer, CoTaskMemFree>;
