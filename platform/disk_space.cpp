#include "platform/disk_space.h"

#include <windows.h>

#include "platform/text.h"

namespace {

struct DiskBytes {
  ULARGE_INTEGER free_for_user{}, total{};
};

// The drive's root ("C:\"), asked for by letter alone, whatever follows it in the path.
bool query_drive(const std::string& path, DiskBytes& bytes) {
  if (path.empty()) return false;
  const std::string root = path.substr(0, 1) + ":\\";
  return GetDiskFreeSpaceExW(to_wide(root).c_str(), &bytes.free_for_user, &bytes.total, nullptr) != 0;
}

constexpr int64_t kilobytes(ULARGE_INTEGER bytes) { return static_cast<int64_t>(bytes.QuadPart / 1024); }

}  // namespace

int64_t disk_total_kb(const std::string& path) {
  DiskBytes bytes;
  return query_drive(path, bytes) ? kilobytes(bytes.total) : -1;
}

int64_t disk_free_kb(const std::string& path) {
  DiskBytes bytes;
  return query_drive(path, bytes) ? kilobytes(bytes.free_for_user) : -1;
}
