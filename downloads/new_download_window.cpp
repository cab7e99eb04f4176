// The new-download window: its bindings, its input checks while the address and the
// name change, the folder choice and the disk-space text. The checks write their results
// only into the captions of two labels outside the window; the download button's form
// check reads them back (new_download_start.cpp).
#include "downloads/new_download_window.h"

#include <array>
#include <span>

#include "downloads/size_time_texts.h"
#include "platform/disk_space.h"
#include "platform/folders.h"
#include "platform/ini.h"
#include "platform/runtime.h"
#include "platform/text.h"
#include "resolver/settings_file.h"
#include "resources/new_download_window_design.h"

std::string saved_download_dir;
std::vector<std::string>* fixed_drives = nullptr;

namespace {

namespace units = new_download_window_units;

constexpr Binding BINDINGS[] = {
    {"", UnitEvent::window_created, on_new_download_window_created},
    {"", UnitEvent::window_destroying, on_new_download_window_destroyed},
    {units::DOWNLOAD_BUTTON, UnitEvent::button_clicked, on_download_button_click},
    {units::SAVE_PATH_COMBO, UnitEvent::edit_text_changed, on_save_path_combo_edit_changed},
    {units::CHANGE_DIR_BUTTON, UnitEvent::button_clicked, on_change_dir_button_click},
    {units::CANCEL_BUTTON, UnitEvent::button_clicked, on_cancel_button_click},
    {units::FILE_NAME_EDIT, UnitEvent::content_changed, on_file_name_edit_changed},
    {units::URL_EDIT, UnitEvent::content_changed, on_url_edit_changed},
};

constexpr const char* INVALID_PATH = "非法路径！";
// Characters no file name may hold: the nine reserved ones, searched in this order, then
// the control characters 1 to 31 (a title's tab, say), which the system refuses as well.
constexpr auto FORBIDDEN_NAME_CHARACTERS = [] {
  std::array<char, 9 + 31> characters{'/', '\\', ':', '*', '?', '"', '<', '>', '|'};
  for (char control = 1; control < 32; ++control) characters[8 + static_cast<std::size_t>(control)] = control;
  return characters;
}();
// Characters no save path may hold past its drive; ":" is tested apart, from the third byte on.
constexpr char FORBIDDEN_PATH_CHARACTERS[] = {'/', '*', '?', '"', '<', '>', '|'};

UnitRef part(const char* name) { return unit(new_download_window, name); }

bool holds_any(const std::string& text, std::span<const char> characters) {
  for (char c : characters)
    if (gbk_find_char(text, c) != std::string::npos) return true;
  return false;
}

int32_t check_url(const std::string& url, UnitRef status_label) {
  if (url.empty()) {
    set_unit_text(status_label, "请输入URL地址！");
    return 0;
  }
  for (const char* scheme : {"ftp://", "http://", "https://"})
    if (url.starts_with(scheme)) {
      set_unit_text(status_label, "");
      return 1;
    }
  set_unit_text(status_label, "错误URL地址！");
  return 0;
}

int32_t check_file_name(std::string& file_name, UnitRef status_label) {
  file_name = trim_spaces(file_name);
  if (file_name.empty()) {
    set_unit_text(status_label, "请输入文件名称！");
    return 0;
  }
  if (holds_any(file_name, FORBIDDEN_NAME_CHARACTERS)) {
    set_unit_text(status_label, "非法文件名称！");
    return 0;
  }
  if (check_url(unit_text(part(units::URL_EDIT)), status_label) != 1) return 0;
  set_unit_text(status_label, "");
  return 1;
}

// A disk-space caption of "输入路径！", or none at all, does not stop the form.
int32_t check_form() {
  const bool passes =
      unit_text(part(units::DISK_SPACE_LABEL)) != INVALID_PATH && unit_text(part(units::STATUS_LABEL)).empty();
  return passes ? 1 : 0;
}

// The drive step: the sizes of the first fixed drive the path begins with, in either case
// of its letter; "非法路径！" when it begins with none. With no fixed drive known it says nothing.
void show_drive_sizes(const std::string& path, UnitRef label) {
  if (fixed_drives->empty()) return;
  const std::string drive = path.substr(0, 2);
  for (const std::string& name : *fixed_drives) {
    std::string lower = name;
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (drive == name || drive == lower) {
      set_unit_text(label, disk_space_text(disk_total_kb(path), disk_free_kb(path)));
      return;
    }
  }
  set_unit_text(label, INVALID_PATH);
}

bool follows_path_rules(const std::string& path) {
  if (path.size() == 2) return path[1] == ':';
  return path[2] == '\\' && !holds_any(path, FORBIDDEN_PATH_CHARACTERS) &&
         gbk_find_char(path, ':', 2) == std::string::npos;
}

}  // namespace

std::span<const Binding> new_download_window_bindings() { return BINDINGS; }

int32_t validate_download_input(int32_t kind, std::string& url, std::string& file_name, UnitRef status_label) {
  switch (kind) {
    case CHECK_URL: return check_url(url, status_label);
    case CHECK_FILE_NAME: return check_file_name(file_name, status_label);
    case CHECK_FORM: return check_form();
    default: return 0;
  }
}

std::string disk_space_text(int64_t total_kb, int64_t free_kb) {
  return "磁盘总空间：" + format_byte_size(static_cast<double>(total_kb) * 1024) + "        剩余空间：" +
         format_byte_size(static_cast<double>(free_kb) * 1024);
}

void show_disk_space(const std::string& path, UnitRef label) {
  if (path.empty()) {
    set_unit_text(label, "输入路径！");
    return;
  }
  if (path.size() == 1) {
    set_unit_text(label, INVALID_PATH);
    return;
  }
  show_drive_sizes(path, label);
  if (!follows_path_rules(path)) set_unit_text(label, INVALID_PATH);
}

void on_new_download_window_created() {
  saved_download_dir = read_ini_text(settings_ini(), SETTINGS_SECTION, "下载目录");
  set_unit_text(part(units::SAVE_PATH_COMBO),
                saved_download_dir.empty() ? program_directory() + "\\" : saved_download_dir);
  // The address box still holds the design's "http://": the name becomes "index.html".
  on_url_edit_changed();
}

void on_url_edit_changed() {
  std::string url = unit_text(part(units::URL_EDIT));
  std::string no_name;
  if (validate_download_input(CHECK_URL, url, no_name, part(units::STATUS_LABEL)) != 1) return;
  // Every accepted scheme ends in "//", so there is a last "/".
  const std::string last_segment = url.substr(gbk_find_last_char(url, '/') + 1);
  set_unit_text(part(units::FILE_NAME_EDIT), last_segment.empty() ? "index.html" : last_segment);
}

void on_file_name_edit_changed() {
  std::string url = unit_text(part(units::URL_EDIT));
  // The trimmed name handed back stays here: the box keeps the name as typed.
  std::string file_name = unit_text(part(units::FILE_NAME_EDIT));
  validate_download_input(CHECK_FILE_NAME, url, file_name, part(units::STATUS_LABEL));
}

void on_change_dir_button_click() {
  const UnitRef save_path = part(units::SAVE_PATH_COMBO);
  set_unit_text(save_path, browse_for_folder("保存文件"));
  std::string path = unit_text(save_path);
  if (path.empty()) return;  // cancelled: the disk-space text stays as it was
  if (!gbk_ends_with_backslash(path)) set_unit_text(save_path, path + "\\");
  show_disk_space(unit_text(save_path), part(units::DISK_SPACE_LABEL));
}

void on_save_path_combo_edit_changed() {
  const UnitRef save_path = part(units::SAVE_PATH_COMBO);
  const std::string path = replace_text(unit_text(save_path), "\\\\", "\\");
  set_unit_text(save_path, path);
  unit_selection_start(save_path, path.size());
  show_disk_space(unit_text(save_path), part(units::DISK_SPACE_LABEL));
}
