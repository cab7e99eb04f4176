#include "platform/download_engine/local_file.h"

#include <windows.h>

#include <algorithm>

#include "platform/files.h"
#include "platform/text.h"

namespace {
// Sharing delete and write lets a stopped task's file be deleted or resumed while a
// cut-off worker still holds it; such a worker never writes again.
constexpr DWORD SHARING = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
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

std::optional<LocalFile> LocalFile::create(const std::string& path, bool replace) {
  ScopedHandle handle = open_file(path, replace ? CREATE_ALWAYS : CREATE_NEW);
  if (!handle) return std::nullopt;
  return LocalFile(std::move(handle));
}

std::optional<LocalFile> LocalFile::open_existing(const std::string& path) {
  ScopedHandle handle = open_file(path, OPEN_EXISTING);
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

std::optional<std::string> free_numbered_name(const std::string& path) {
  for (int number = 1; number <= 99; ++number) {
    std::string candidate = numbered_name(path, number);
    if (!file_exists(candidate)) return candidate;
  }
  return std::nullopt;
}
