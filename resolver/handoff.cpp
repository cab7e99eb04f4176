// The hand-off of a resolved video to the new-download window. The settings file is the
// mailbox: the writer marks it pending before it stores the values, and the poll marks it
// idle before it opens the window and reads them. Both run on the UI thread, the writer
// to its end inside one handler, so the poll never sees the flag without its values.
#include "resolver/handoff.h"

#include "platform/ini.h"
#include "platform/window_toolkit.h"
#include "resolver/settings_file.h"
#include "resources/main_window_design.h"
#include "resources/new_download_window_design.h"
#include "resources/service_addresses.h"

std::string handoff_flag;

namespace {

constexpr const char* FLAG_KEY = "下载检测";
constexpr const char* FILE_NAME_KEY = "歌曲名称";
constexpr const char* URL_KEY = "下载地址";
constexpr const char* PAGE_KEY = "源地址";
constexpr int POLL_INTERVAL_MS = 1000;

void write_setting(const char* key, const std::string& value) {
  write_ini_text(settings_ini(), SETTINGS_SECTION, key, value);
}

std::string read_setting(const char* key) { return read_ini_text(settings_ini(), SETTINGS_SECTION, key); }

}  // namespace

// A value holding a line break cannot add a key or a section: the INI layer writes line
// breaks as spaces, and a value's "=" or "[...]" stays inside its own line.
void write_handoff(const std::string& file_name, const std::string& download_url, const std::string& video_id) {
  write_setting(FLAG_KEY, HANDOFF_PENDING);
  write_setting(FILE_NAME_KEY, file_name);
  write_setting(URL_KEY, download_url);
  write_setting(PAGE_KEY, VIDEO_PAGE_URL_PREFIX + video_id);
}

void on_handoff_timer_tick() {
  handoff_flag = read_setting(FLAG_KEY);
  if (handoff_flag != HANDOFF_PENDING) return;
  // Stopped while the window opens: its created handler runs inside this tick.
  const UnitRef poll = unit(main_window, main_window_units::HANDOFF_TIMER);
  timer_interval(poll, 0);
  write_setting(FLAG_KEY, HANDOFF_IDLE);
  if (!is_window_loaded(new_download_window)) load_window(new_download_window, false);
  timer_interval(poll, POLL_INTERVAL_MS);
  // The address first: its changed handler sets a name from it, which the stored name
  // then replaces.
  set_unit_text(unit(new_download_window, new_download_window_units::URL_EDIT), read_setting(URL_KEY));
  set_unit_text(unit(new_download_window, new_download_window_units::FILE_NAME_EDIT), read_setting(FILE_NAME_KEY));
}
