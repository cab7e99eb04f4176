// The new-download window's lower buttons: "立即下载" starts a download from the window's
// inputs, "取消下载" closes it. The hand-off may rewrite the address and the name while
// an overwrite question is open: a download starts only with the inputs that the form
// check and the questions saw, and with any others the press ends as a refused one does.
#include "downloads/download_tasks.h"
#include "downloads/new_download_window.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/ini.h"
#include "platform/message_box.h"
#include "platform/text.h"
#include "resolver/settings_file.h"
#include "resources/new_download_window_design.h"

namespace {

namespace units = new_download_window_units;

UnitRef part(const char* name) { return unit(new_download_window, name); }

std::string save_folder() { return unit_text(part(units::SAVE_PATH_COMBO)); }
// The name as the file-name check accepted it: without the spaces at its ends, which the
// box keeps but a file name of the system would lose or keep unpredictably.
std::string file_name() { return trim_spaces(unit_text(part(units::FILE_NAME_EDIT))); }

// The three inputs as the boxes hold them.
struct Inputs {
  std::string url, save_folder, file_name;
  bool operator==(const Inputs&) const = default;
};
Inputs inputs() {
  return {unit_text(part(units::URL_EDIT)), save_folder(), unit_text(part(units::FILE_NAME_EDIT))};
}

// Asks before one existing file is removed; false when the user says No or it cannot be.
bool agree_to_remove(const std::string& path) {
  if (!file_exists(path)) return true;
  if (message_box("存在同名文件，是否重新下载？", MESSAGE_BOX_YES_NO, "文件已存在") != MESSAGE_ANSWER_YES)
    return false;
  if (delete_file(path)) return true;
  message_box("覆盖同名文件失败，请检查！", MESSAGE_BOX_OK, "覆盖失败");
  return false;
}

// One folder level: present when it is a folder already or can be made. A file of that
// name cannot hold the download, so it fails the level instead of counting as present.
bool make_level(const std::string& level) {
  if (file_exists(level)) return folder_exists(level);
  return create_directory(level);
}

void start_download() {
  if (!gbk_ends_with_backslash(save_folder())) set_unit_text(part(units::SAVE_PATH_COMBO), save_folder() + "\\");
  add_download_task(unit_text(part(units::URL_EDIT)), save_folder(), file_name());
  close_window(new_download_window);
}

}  // namespace

void on_download_button_click() {
  std::string url = unit_text(part(units::URL_EDIT));
  std::string name = unit_text(part(units::FILE_NAME_EDIT));
  if (validate_download_input(CHECK_FORM, url, name, UnitRef{}) == 1 && !save_folder().empty() &&
      confirm_overwrite() == 1 && make_directory_path(save_folder()) == 1)
    start_download();
  // Stored on every press, started or not.
  write_ini_text(settings_ini(), SETTINGS_SECTION, "下载目录", save_folder());
}

// Both questions are about the inputs the press began with. Boxes rewritten while one
// was open end the press after its answer: the file asked about goes as agreed, nothing
// else is asked or removed, and the window keeps the new inputs for the next press.
int32_t confirm_overwrite() {
  const Inputs asked = inputs();
  const std::string target = save_folder() + file_name();
  // The temporary file is looked for also right after the target was removed.
  for (const std::string& path : {target, target + ".tmp"})
    if (!agree_to_remove(path) || inputs() != asked) return 0;
  return 1;
}

int32_t make_directory_path(const std::string& path) {
  if (path.size() == 2 || path.size() == 3) return 1;  // a drive's name or its root
  if (path.size() < 2) return 0;
  // Every "\" past the drive's root ends one level, made from the outermost in.
  for (std::size_t slash = gbk_find_char(path, '\\'); slash != std::string::npos;
       slash = gbk_find_char(path, '\\', slash + 1))
    if (slash >= 3 && !make_level(path.substr(0, slash))) return 0;
  if (!gbk_ends_with_backslash(path) && !make_level(path)) return 0;
  return 1;
}

void on_cancel_button_click() { close_window(new_download_window); }

// The window is already going when this runs; the close it posts has no further effect.
void on_new_download_window_destroyed() { close_window(new_download_window); }
