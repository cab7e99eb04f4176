// The fixed drives as the new-download window looks paths up in them.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/drives.h"

// A Wine prefix always has its system drive C: on a fixed disk; a machine's CD drives and
// network shares are not fixed and must not appear.
TEST(ListDrives, FixedDrivesAreLetterAndColonInLetterOrder) {
  const std::vector<std::string> drives = list_drives(DRIVE_KIND_FIXED);
  EXPECT_NE(std::find(drives.begin(), drives.end(), "C:"), drives.end());
  for (const std::string& drive : drives) {
    ASSERT_EQ(drive.size(), 2u) << drive;
    EXPECT_TRUE(drive[0] >= 'A' && drive[0] <= 'Z') << drive;
    EXPECT_EQ(drive[1], ':');
  }
  EXPECT_TRUE(std::is_sorted(drives.begin(), drives.end()));
  EXPECT_EQ(std::adjacent_find(drives.begin(), drives.end()), drives.end());
}

TEST(ListDrives, AnUnknownKindListsNothing) {
  for (int kind : {0, 2, -1}) EXPECT_TRUE(list_drives(kind).empty()) << kind;
}
