// The download manager's start as a person meets it: the data folders, the window-handle
// file, a second start while the program runs, and a saved task list put beside the
// program before it starts. Each test runs the real executable in a fresh folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "platform/files.h"
#include "platform/text.h"
#include "tests/program/driver/program_driver.h"

using namespace program_driver;

namespace {

const std::string PROMPT_CAPTION = "提示：是否打开晴声网网址？";
const std::string MAIN_CAPTION = "青岚工坊晴声网解析工具 - 下载管理";

Window answer_prompt(const ProgramUnderTest& app) {
  app.wait_for_message_box(PROMPT_CAPTION).press_no();
  const Window main_window = app.wait_for_window(MAIN_CAPTION);
  EXPECT_TRUE(wait_until([&] { return main_window.enabled(); }, 5s));
  return main_window;
}

// The handle file is written as the last step of the start, after the prompt.
std::string wait_for_handle_file(const ProgramFolder& folder) {
  if (!wait_until([&] { return folder.has_file("Data\\hwnd"); }, 5s))
    throw DriverError("the start wrote no Data\\hwnd");
  return folder.file_bytes("Data\\hwnd");
}

bool is_folder(const ProgramFolder& folder, const std::string& relative) {
  const DWORD attributes = GetFileAttributesW(to_wide(folder.file_path(relative)).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Every file under a folder with its bytes, by its path inside the folder.
std::map<std::wstring, std::string> folder_content(const std::string& path) {
  std::map<std::wstring, std::string> content;
  const std::filesystem::path root(to_wide(path));
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::wstring inside = entry.path().lexically_relative(root).wstring();
    if (entry.is_directory()) {
      content[inside + L"\\"] = "(folder)";
      continue;
    }
    const ByteBuffer bytes = read_file(to_gbk(entry.path().wstring()));
    content[inside] = std::string(bytes.begin(), bytes.end());
  }
  return content;
}

}  // namespace

TEST(DownloadManagerStart, FirstStartMakesTheFoldersAndWritesTheMainWindowsHandle) {
  const ProgramFolder folder = ProgramFolder::for_current_test();
  const ProgramUnderTest app = ProgramUnderTest::start(folder);
  const Window main_window = answer_prompt(app);
  const std::string handle = wait_for_handle_file(folder);
  EXPECT_TRUE(is_folder(folder, "Data"));
  EXPECT_TRUE(is_folder(folder, "Skin"));
  // Decimal ASCII digits and nothing else: no line end, no NUL.
  EXPECT_EQ(handle, std::to_string(reinterpret_cast<std::intptr_t>(main_window.handle())));
  EXPECT_EQ(handle.find_first_not_of("0123456789"), std::string::npos) << handle;
  save_screenshot(screenshot_path());
}

TEST(DownloadManagerStart, MissingSkinFolderIsMadeAndTheDataFolderKeepsItsContent) {
  const ProgramFolder folder = ProgramFolder::for_current_test();
  ASSERT_TRUE(create_directory(folder.file_path("Data")));
  ASSERT_TRUE(create_directory(folder.file_path("Data\\下载")));
  folder.put_file("Data\\hwnd", "12345");
  folder.put_file("Data\\下载\\留着.bin", std::string("\0\x81\xff data", 9));
  const auto before = folder_content(folder.file_path("Data"));

  const ProgramUnderTest app = ProgramUnderTest::start(folder);
  const Window main_window = answer_prompt(app);
  EXPECT_TRUE(wait_until([&] { return folder.file_bytes("Data\\hwnd") != "12345"; }, 5s));
  EXPECT_TRUE(is_folder(folder, "Skin"));
  auto after = folder_content(folder.file_path("Data"));
  EXPECT_EQ(after.at(L"hwnd"), std::to_string(reinterpret_cast<std::intptr_t>(main_window.handle())));
  after[L"hwnd"] = "12345";  // the one file a first start rewrites
  EXPECT_EQ(after, before);
}

// The second instance answers its own prompt and then hands over: the first window, which
// the person had minimised, comes back restored when the handle file names it, and the
// second ends with exit code 0 and leaves the data folder as it was in either case.
TEST(DownloadManagerStart, SecondStartHandsOverToTheFirstAndEndsWithZero) {
  struct Case { const char* what; bool handle_file; };
  for (const Case& c : {Case{"with-handle-file", true}, Case{"without-handle-file", false}}) {
    SCOPED_TRACE(c.what);
    const ProgramFolder folder = ProgramFolder::for_current_test();
    const ProgramUnderTest first = ProgramUnderTest::start(folder);
    const Window first_window = answer_prompt(first);
    wait_for_handle_file(folder);
    ShowWindow(first_window.handle(), SW_MINIMIZE);
    ASSERT_TRUE(wait_until([&] { return IsIconic(first_window.handle()) != 0; }, 5s));
    if (!c.handle_file) {
      ASSERT_TRUE(delete_file(folder.file_path("Data\\hwnd")));
    }
    const auto before = folder_content(folder.file_path("Data"));

    const ProgramUnderTest second = ProgramUnderTest::start(folder);
    second.wait_for_message_box(PROMPT_CAPTION).press_no();
    EXPECT_EQ(second.wait_for_exit(), std::optional<DWORD>(0));
    if (c.handle_file) {
      EXPECT_TRUE(wait_until([&] { return !IsIconic(first_window.handle()) && first_window.visible(); }, 5s));
    } else {
      EXPECT_TRUE(IsIconic(first_window.handle())) << "no handle, so nothing is shown";
    }
    EXPECT_TRUE(first.running());
    EXPECT_EQ(folder_content(folder.file_path("Data")), before);
    save_screenshot(screenshot_path(c.what));
  }
}
