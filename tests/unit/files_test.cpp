// The file and INI operations on real files, with Chinese names.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "platform/handle.h"
#include "platform/ini.h"
#include "platform/single_instance.h"
#include "platform/text.h"

namespace {

// Exercises the file and INI operations inside a folder that is created before each test and
// deleted with its contents afterwards. Tests build their paths below that folder, write through
// the platform functions and read the bytes back, so they check both the returned result and what
// is really on disk. Names are GBK strings and are widened just for the direct Windows calls.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process id and the test name keep runs in parallel from sharing a folder.
    folder_ = to_gbk(temp) + "文件测试_" + std::to_string(GetCurrentProcessId()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    ASSERT_TRUE(create_directory(folder_));
  }
  void TearDown() override {
    SHFILEOPSTRUCTW op{};  // not worth a platform wrapper: only the tests remove whole folders
    // pFrom is a list of names that ends with two zeros: one is added here, c_str() supplies the
    // other.
    std::wstring from = to_wide(folder_) + L'\0';
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NO_UI;
    SHFileOperationW(&op);
  }
  std::string path(const char* name) const { return folder_ + "\\" + name; }
  std::string folder_;
};

TEST_F(FilesTest, WholeFilesAndFoldersWithChineseNames) {
  EXPECT_TRUE(file_exists(folder_)) << "a folder exists too";
  EXPECT_FALSE(file_exists(path("配置项.ini")));
  EXPECT_TRUE(read_file(path("配置项.ini")).empty());
  // The length is given because a view made from the bare literal would end at the zero byte.
  // read_file returns all three bytes, whereas to_text stops at the zero.
  ASSERT_TRUE(write_file(path("配置项.ini"), std::string_view("a\0b", 3)));
  EXPECT_EQ(read_file(path("配置项.ini")), (ByteBuffer{'a', 0, 'b'}));
  EXPECT_EQ(to_text(read_file(path("配置项.ini"))), "a");
  ASSERT_TRUE(write_file(path("配置项.ini"), std::string_view("x")));
  EXPECT_EQ(read_file(path("配置项.ini")), ByteBuffer{'x'}) << "a write truncates";
  // A folder reads as empty, just like the missing file above, so an empty result does not tell
  // the two apart.
  EXPECT_TRUE(read_file(folder_).empty());

  EXPECT_FALSE(create_directory(path("一\\二"))) << "one level only";
  EXPECT_TRUE(create_directory(path("一")));
  EXPECT_FALSE(create_directory(path("一"))) << "fails when it exists";
  EXPECT_TRUE(delete_file(path("配置项.ini")));
  EXPECT_FALSE(delete_file(path("配置项.ini")));
}

// A file's length without its bytes on disk: the file system keeps it sparse.
void make_sparse_file(const std::string& path, long long length) {
  const ScopedHandle file(CreateFileW(to_wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  ASSERT_TRUE(file);
  LARGE_INTEGER end;
  end.QuadPart = length;
  EXPECT_TRUE(SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN) && SetEndOfFile(file.get()));
}

TEST_F(FilesTest, BoundedReadKnowsATooLongFileFromItsSizeAlone) {
  write_file(path("满"), std::string(2048, 'a'));
  write_file(path("多一"), std::string(2049, 'b'));
  make_sparse_file(path("巨大"), 1792LL << 20);
  write_file(path("空"), std::string_view());
  const auto read = [&](const char* name) { return read_file_within(path(name), 2048); };

  ASSERT_TRUE(read("满").has_value());
  EXPECT_EQ(*read("满"), ByteBuffer(2048, 'a'));
  EXPECT_FALSE(read("多一").has_value());
  EXPECT_FALSE(read("巨大").has_value()) << "1.75 GiB would not even fit this process";
  for (const char* nothing : {"空", "没有"}) {
    ASSERT_TRUE(read(nothing).has_value()) << nothing;
    EXPECT_TRUE(read(nothing)->empty()) << nothing;
  }
  ASSERT_TRUE(read_file_within(folder_, 2048).has_value());
  EXPECT_TRUE(read_file_within(folder_, 2048)->empty()) << "a folder reads as nothing";
}

TEST_F(FilesTest, MoveNeverReplacesAnExistingFile) {
  write_file(path("视频.mp4.tmp"), std::string_view("new"));
  write_file(path("视频.mp4"), std::string_view("old"));
  EXPECT_FALSE(move_file(path("视频.mp4.tmp"), path("视频.mp4")));
  EXPECT_EQ(to_text(read_file(path("视频.mp4"))), "old");
  EXPECT_TRUE(file_exists(path("视频.mp4.tmp")));
  delete_file(path("视频.mp4"));
  EXPECT_TRUE(move_file(path("视频.mp4.tmp"), path("视频.mp4")));
  EXPECT_EQ(to_text(read_file(path("视频.mp4"))), "new");
}

TEST_F(FilesTest, IniFileIsCreatedWithItsSectionAndReadBackInGbk) {
  const std::string ini = folder_ + "/配置项.ini";  // the program mixes the separators
  EXPECT_EQ(read_ini_text(ini, "下载设置", "下载检测"), "");
  ASSERT_TRUE(write_ini_text(ini, "下载设置", "下载检测", "2"));
  ASSERT_TRUE(write_ini_text(ini, "下载设置", "歌曲名称", "晴天 - 某人.mp4"));
  // The second write adds its key below the first, under the one section header.
  EXPECT_EQ(to_text(read_file(ini)), "[下载设置]\r\n下载检测=2\r\n歌曲名称=晴天 - 某人.mp4\r\n");
  EXPECT_EQ(read_ini_text(ini, "下载设置", "歌曲名称"), "晴天 - 某人.mp4");
  EXPECT_FALSE(file_exists(ini + ".new")) << "no temporary file is left behind";
}

// The window-handle file holds the handle's decimal digits alone and is read by its
// leading digits only: a blank or a sign in front, or a number longer than a handle can
// be, names no window.
TEST_F(FilesTest, WindowHandleFileIsReadByItsLeadingDigitsOnly) {
  struct Case { std::string content; std::intptr_t handle; };
  const Case cases[] = {
      {"123", 123}, {"00123", 123}, {"123\r\n", 123}, {"12ab", 12}, {std::string("7\0" "8", 3), 7},
      {" 123", 0}, {"\t123", 0}, {"-5", 0}, {"+5", 0}, {"", 0}, {"abc", 0}, {"１２３", 0},
      {"4294967295", static_cast<std::intptr_t>(0xFFFFFFFFu)}, {"4294967296", 0},
      // A file far longer than any handle's text is not read at all.
      {"123" + std::string(100, ' '), 123}, {"123" + std::string(8 * 1024, ' '), 0},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(write_file(path("hwnd"), c.content));
    EXPECT_EQ(read_window_handle_file(path("hwnd")), c.handle) << ::testing::PrintToString(c.content);
  }
  EXPECT_EQ(read_window_handle_file(path("missing")), 0);

  // Written as digits alone, also a handle whose top bit is set, and read back the same.
  for (std::intptr_t handle : {std::intptr_t{0x10044}, static_cast<std::intptr_t>(0x80000010u)}) {
    write_window_handle_file(path("hwnd"), handle);
    const ByteBuffer bytes = read_file(path("hwnd"));
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.find_first_not_of("0123456789"), std::string::npos) << text;
    EXPECT_EQ(read_window_handle_file(path("hwnd")), handle) << text;
  }
}

}  // namespace
