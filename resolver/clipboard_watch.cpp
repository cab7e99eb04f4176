// The clipboard watch (时钟3) and the parse button (按钮1) of the main window: a copied or
// typed video ID is looked up, its address picked by quality and handed to the
// new-download window through the settings file.
#include "resolver/clipboard_watch.h"

#include "platform/clipboard.h"
#include "platform/message_box.h"
#include "platform/window_toolkit.h"
#include "resolver/handoff.h"
#include "resolver/video_info.h"
#include "resolver/video_state.h"
#include "resources/main_window_design.h"

namespace {

constexpr const char* ASK_TO_RESOLVE = "检测到已经复制曲目ID是否立即解析？";
constexpr const char* QUESTION_CAPTION_PREFIX = "歌曲：";
constexpr const char* BEST_IS_HD = "当前歌曲最高画质为高清！";
constexpr const char* ONLY_SMOOTH = "当前歌曲只有流畅版本！";
constexpr const char* WRONG_ID = "请确认输入的视频ID是否正确！";

// A copied text of exactly this many bytes is taken as a video ID; nothing else is tested.
constexpr std::size_t VIDEO_ID_BYTES = 7;
constexpr int WATCH_INTERVAL_MS = 100;

UnitRef clipboard_timer() { return unit(main_window, main_window_units::CLIPBOARD_TIMER); }

void tell(const char* message) { message_box(message, MESSAGE_BOX_OK | MESSAGE_BOX_TOPMOST); }

const std::string& url_of_quality(int quality) {
  switch (quality) {
    case QUALITY_HD:
      return url_hd;
    case QUALITY_SMOOTH:
      return url_smooth;
    default:
      return url_super_hd;
  }
}

// The address to hand on for the quality asked for. Without 超清 the best address present
// is taken, with a message saying so; "" (after its message) when there is no address.
std::string pick_video_url(int quality) {
  if (url_super_hd.empty()) {
    if (!url_hd.empty()) {
      tell(BEST_IS_HD);
      return url_hd;
    }
    if (!url_smooth.empty()) {
      tell(ONLY_SMOOTH);
      return url_smooth;
    }
    tell(WRONG_ID);
    return "";
  }
  // A reply with 超清 but without the lower quality chosen: an empty address would open a
  // new-download window that silently refuses to start, so the best address goes instead.
  const std::string& chosen = url_of_quality(quality);
  return chosen.empty() ? url_super_hd : chosen;
}

std::string handoff_file_name() { return video_name + " - " + artist_names + ".mp4"; }

}  // namespace

void on_clipboard_timer_tick() {
  if (auto_detect_mode == AUTO_DETECT_OFF) return;
  last_clipboard_text = get_clipboard_text();
  if (last_clipboard_text.size() != VIDEO_ID_BYTES) return;
  set_clipboard_text("");
  // No tick may start a second lookup while this one waits for the request and the answer.
  timer_interval(clipboard_timer(), 0);
  clipboard_video_id = last_clipboard_text;
  fetch_video_info(clipboard_video_id, video_name, artist_names, url_smooth, url_hd, url_super_hd);
  if (message_box(ASK_TO_RESOLVE, MESSAGE_BOX_YES_NO | MESSAGE_BOX_TOPMOST, QUESTION_CAPTION_PREFIX + video_name) !=
      MESSAGE_ANSWER_YES) {
    timer_interval(clipboard_timer(), WATCH_INTERVAL_MS);
    set_clipboard_text("");
    return;
  }
  chosen_video_url = pick_video_url(quality_choice);
  if (chosen_video_url.empty()) {
    set_clipboard_text("");
    timer_interval(clipboard_timer(), WATCH_INTERVAL_MS);
    return;
  }
  write_handoff(handoff_file_name(), chosen_video_url, clipboard_video_id);
  timer_interval(clipboard_timer(), WATCH_INTERVAL_MS);
}

void on_parse_button_click() {
  const std::string typed_id = unit_text(unit(main_window, main_window_units::ID_EDIT));
  if (typed_id.empty()) return;
  fetch_video_info(typed_id, video_name, artist_names, url_smooth, url_hd, url_super_hd);
  // A typed ID always takes the best quality present, whatever the choice.
  chosen_video_url = pick_video_url(QUALITY_SUPER_HD);
  if (chosen_video_url.empty()) return;
  write_handoff(handoff_file_name(), chosen_video_url, typed_id);
  timer_interval(clipboard_timer(), WATCH_INTERVAL_MS);
  set_clipboard_text("");
}
