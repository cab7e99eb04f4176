#include "platform/download_engine/local_file.h"

#include <windows.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"

namespace {
// Others may read a file while a task writes it, nothing more: no second writer, and no
// delete, rename or replace (a delete shared in would be accepted and left pending, the
// name kept and the data gone at the close). A stop closes the file, so a paused task's
// file is free again.
constexpr DWORD SHARING = FILE_SHARE_READ;
constexpr std::size_t WRITE_PIECE = 256 * 1024;

ScopedHandle open_file(const std::string& path, DWORD disposition) {
  return ScopedHandle(CreateFileW(to_wide(path).c_str(), GENERIC_WRITE, SHARING, nullptr, disposition,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Byte position just after the last "\" or "/", stepping by GBK character so that a
// trail byte is never taken for a separator.
std::size_t name_start(const std::string& path) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < path.size(); i += gbk_char_length(path, i))
    if (path[i] == '\\' || path[i] == '/') start = i + 1;
  return start;
}

std::size_t first_dot_from(const std::string& path, std::size_t start) {
  const std::size_t dot = gbk_find_char(path, '.', start);
  return dot == std::string::npos ? path.size() : dot;
}
}  // namespace

std::optional<LocalFile> LocalFile::open(const std::string& path, Opening how) {
  const DWORD disposition = how == Opening::NEW ? CREATE_NEW : how == Opening::REPLACE ? CREATE_ALWAYS : OPEN_EXISTING;
  ScopedHandle handle = open_file(path, disposition);
  if (!handle) return std::nullopt;
  return LocalFile(std::move(handle));
}

// In pieces of at most WRITE_PIECE: Linux gives a larger write larger pages of its file
// cache, cleared whole before the copy, and writes of 2 MiB took about 30% more
// system time than the same bytes in pieces. Positioned by the file pointer rather than
// an OVERLAPPED offset: under Wine a write with an OVERLAPPED is one more wineserver
// round trip (to queue its completion, or to signal its event).
bool LocalFile::write_at(int64_t offset, const unsigned char* data, std::size_t size) {
  std::lock_guard lock(*turn_);
  LARGE_INTEGER position;
  position.QuadPart = offset;
  if (!SetFilePointerEx(handle_.get(), position, nullptr, FILE_BEGIN)) return false;
  while (size > 0) {
    DWORD written = 0;
    if (!WriteFile(handle_.get(), data, static_cast<DWORD>(std::min(size, WRITE_PIECE)), &written, nullptr) ||
        written == 0)
      return false;
    data += written;
    size -= written;
  }
  return true;
}

bool LocalFile::truncate(int64_t size) {
  std::lock_guard lock(*turn_);
  LARGE_INTEGER position;
  position.QuadPart = size;
  return SetFilePointerEx(handle_.get(), position, nullptr, FILE_BEGIN) && SetEndOfFile(handle_.get());
}

std::optional<int64_t> local_file_length(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(to_wide(path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::string numbered_name(const std::string& path, int number) {
  const std::size_t dot = first_dot_from(path, name_start(path));
  return path.substr(0, dot) + "(" + std::to_string(number) + ")" + path.substr(dot);
}

namespace {
// Never destroyed: tasks still ending may release their claims while the process exits.
struct Claims {
  std::mutex mutex;
  std::vector<std::wstring> held;
};
Claims& claims() {
  static Claims* const instance = new Claims;
  return *instance;
}

// As Windows resolves the name: against the current folder, with "." and "..", "/" and
// trailing dots and spaces dealt with.
std::wstring full_path(const std::string& path) {
  const std::wstring wide = to_wide(path);
  std::wstring full(MAX_PATH, L'\0');
  DWORD size = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (size > full.size()) {
    full.resize(size);
    size = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  }
  if (size == 0 || size > full.size()) return wide;
  full.resize(size);
  return full;
}

// Ordinal with case ignored: how the file system itself compares names.
bool same_name(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}
}  // namespace

std::optional<HeldFile> HeldFile::claim(const std::string& path) {
  std::wstring key = full_path(path);
  std::lock_guard lock(claims().mutex);
  std::vector<std::wstring>& held = claims().held;
  if (std::any_of(held.begin(), held.end(), [&](const std::wstring& other) { return same_name(other, key); }))
    return std::nullopt;
  held.push_back(key);
  return HeldFile(path, std::move(key));
}

// A file made between the look and the creation makes the creation fail: it never takes
// over a file.
std::optional<HeldFile> HeldFile::claim_free_numbered_name(const std::string& path) {
  for (int number = 1; number <= 99; ++number) {
    const std::string candidate = numbered_name(path, number);
    if (file_exists(candidate)) continue;
    if (std::optional<HeldFile> held = claim(candidate)) return held;
  }
  return std::nullopt;
}

HeldFile::HeldFile(HeldFile&& other) noexcept
    : path_(std::move(other.path_)), key_(std::move(other.key_)), held_(std::exchange(other.held_, false)) {}

HeldFile& HeldFile::operator=(HeldFile&& other) noexcept {
  if (this != &other) {
    release();
    path_ = std::move(other.path_);
    key_ = std::move(other.key_);
    held_ = std::exchange(other.held_, false);
  }
  return *this;
}

HeldFile::~HeldFile() { release(); }

void HeldFile::release() {
  if (!std::exchange(held_, false)) return;
  std::lock_guard lock(claims().mutex);
  std::vector<std::wstring>& held = claims().held;
  if (const auto found = std::find(held.begin(), held.end(), key_); found != held.end()) held.erase(found);
}

bool same_local_file(const std::string& a, const std::string& b) { return same_name(full_path(a), full_path(b)); }
