#pragma once
// The size of a drive and the space free on it.
#include <cstdint>
#include <string>

// The total size and the space free for the user of the drive named by the path's first
// letter, in whole kilobytes; -1 when the query fails. The counts are 64-bit so that
// drives of 2 TiB and more, whose kilobytes overflow 32 bits, still count right.
int64_t disk_total_kb(const std::string& path);
int64_t disk_free_kb(const std::string& path);
