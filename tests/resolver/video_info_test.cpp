// The video-information request against the fake service, reached through the built-in
// API host (the harness's private network maps it to loopback), and the reply's
// conversion from UTF-8.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "platform/utf8_text.h"
#include "resolver/video_info.h"

namespace {

ByteBuffer bytes(const std::string& text) { return ByteBuffer(text.begin(), text.end()); }

// Expectations are built from code points, apart from the conversion under test.
std::string gbk(const std::wstring& wide) { return to_gbk(wide); }

struct VideoInfo {
  std::string name = "old name", artists = "old artists", smooth = "old 1", hd = "old 2", super_hd = "old 3";
  bool operator==(const VideoInfo&) const = default;
};

VideoInfo fetch(const std::string& id) {
  VideoInfo info;
  fetch_video_info(id, info.name, info.artists, info.smooth, info.hd, info.super_hd);
  return info;
}

std::ostream& operator<<(std::ostream& out, const VideoInfo& i) {
  return out << "{" << i.name << " | " << i.artists << " | " << i.smooth << " | " << i.hd << " | " << i.super_hd << "}";
}

const std::string FILES = "http://hc.qingsheng.example/files/one.mp4?q=";
const VideoInfo NOTHING{"", "", "", "", ""};

std::string environment(const char* name) {
  char value[1024] = {};
  const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
  return length < sizeof value ? std::string(value, length) : "";
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

TEST(ConvertUtf8ToGbk, ConvertsAndReplacesWhatItCannotHold) {
  struct Case { std::string utf8; std::string expected; };
  const Case cases[] = {
      {"", ""},
      {"3107734", "3107734"},
      {"\xE6\x99\xB4\xE5\xA3\xB0 - A.mp4", gbk(L"\x6674\x58F0 - A.mp4")},  // 晴声
      // Bytes that are no UTF-8 become U+FFFD, which GBK has not: the default character.
      {"a\xFF" "b", "a?b"},
      {"a\xC3", "a?"},                       // a sequence cut at the end
      {"\xEC\x95\x9C", "?"},                // a Korean syllable: no GBK form
      {std::string("ab\0cd", 5), "ab"},     // the text ends at the first NUL
  };
  for (const Case& c : cases) {
    EXPECT_EQ(convert_utf8_to_gbk(bytes(c.utf8)), c.expected) << "input of " << c.utf8.size() << " bytes";
  }
}

TEST(ConvertUtf8ToGbk, KeepsALongTextWhole) {
  std::string utf8;
  std::string expected;
  for (int i = 0; i < 20000; ++i) {
    utf8 += "\xE6\x99\xB4x";
    expected += gbk(L"\x6674") + "x";
  }
  EXPECT_EQ(convert_utf8_to_gbk(bytes(utf8)), expected);
}

TEST(FetchVideoInfo, ReadsTheFiveValuesOfEachReplyShape) {
  struct Case { const char* id; VideoInfo expected; };
  const Case cases[] = {
      {"3107734", {gbk(L"\x6674\x7A7A\x4E0B\x7684\x7EA6\x5B9A"), gbk(L"\x9752\x5C9A\x4E50\x56E2"), FILES + "smooth",
                   FILES + "hd", FILES + "super"}},
      {"3100002", {gbk(L"\x6CA1\x6709\x8D85\x6E05"), gbk(L"\x6B4C\x624B\x4E59"), FILES + "smooth", FILES + "hd", ""}},
      {"3100003", {gbk(L"\x53EA\x6709\x6D41\x7545"), gbk(L"\x6B4C\x624B\x4E19"), FILES + "smooth", "", ""}},
      {"3100004", {gbk(L"\x65E0\x5730\x5740"), gbk(L"\x6B4C\x624B\x4E01"), "", "", ""}},
      // An element without its videoUrl member is absent on its own.
      {"3100005", {gbk(L"\x7F3A\x9AD8\x6E05"), gbk(L"\x6B4C\x624B\x620A"), FILES + "smooth", "", FILES + "super"}},
      // Characters that GBK cannot hold are replaced; the rest of the title is unchanged.
      {"3100007", {gbk(L"\x6B4C") + "??" + gbk(L"\x540D") + "?", gbk(L"\x6B4C\x624B"), FILES + "smooth", "", ""}},
      // Not a reply: every value is "" and every earlier text is replaced.
      {"3100404", NOTHING},  // 404 with an HTML page
      {"3100000", NOTHING},  // empty body
      {"3100999", NOTHING},  // the connection closed halfway through the body
      {"3100888", NOTHING},  // more than a reply can be: cut at the cap, so not JSON
      // A redirect is a reply like any other: its body is read, where it points is not.
      {"3100302", {gbk(L"\x8DF3\x8F6C\x4E4B\x524D"), gbk(L"\x6B4C\x624B\x5E9A"), FILES + "moved", "", ""}},
      {"3100301", NOTHING},
  };
  for (const Case& c : cases) EXPECT_EQ(fetch(c.id), c.expected) << "video ID " << c.id;
}

// Reply text is data: quotes, line breaks and script in a value come back as the value,
// and a reply that is script rather than JSON is refused without running.
TEST(FetchVideoInfo, TakesReplyTextAsDataOnly) {
  const VideoInfo tricky = fetch("3100006");
  EXPECT_EQ(tricky.name, gbk(L"\x884C\x4E00\r\n[\x4E0B\x8F7D\x8BBE\x7F6E]\r\n\x4E0B\x8F7D\x68C0\x6D4B=2\");da=null;//'"));
  EXPECT_EQ(tricky.artists, gbk(L"\x6B4C\x624B'+\x5DF1"));
  EXPECT_EQ(tricky.super_hd, FILES + "super");
  EXPECT_EQ(fetch("3100008"), NOTHING);
}

// The request as the service received it: an HTTP/1.0 GET of the API path with the ID as
// typed, the user agent and Accept header of the request, nothing asked of a cache and
// no proxy in between.
TEST(FetchVideoInfo, SendsTheRequestLineAndHeadersOfTheRequest) {
  const std::string log_path = environment("QS_API_LOG");
  ASSERT_FALSE(log_path.empty()) << "run under the API host harness";
  write_file(log_path, std::string());
  fetch("3107734");
  fetch("a1-b_X.");  // no digits only: sent unchanged
  fetch("31\r\nX:7");  // a line break cannot end the request line
  const ByteBuffer log = read_file(log_path);
  const std::string text(log.begin(), log.end());
  std::vector<std::vector<std::string>> requests(1);
  for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = text.substr(start, end - start);
    if (line.empty()) requests.emplace_back();
    else requests.back().push_back(line);
  }
  requests.pop_back();
  ASSERT_EQ(requests.size(), 3u) << text;
  const char* ids[] = {"3107734", "a1-b_X.", "31%0D%0AX:7"};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::vector<std::string>& request = requests[i];
    SCOPED_TRACE(text);
    EXPECT_EQ(request[0], std::string("GET /main/get-h-mv-info?json=true&videoId=") + ids[i] + " HTTP/1.0");
    std::vector<std::string> headers(request.begin() + 1, request.end());
    auto has = [&](const std::string& header) { return std::count(headers.begin(), headers.end(), header) == 1; };
    EXPECT_TRUE(has("User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)"));
    EXPECT_TRUE(has("Accept: */*"));
    EXPECT_TRUE(has("Host: mvapi.qingsheng.example"));
    for (const std::string& header : headers) {
      const std::string name = header.substr(0, header.find(':'));
      EXPECT_NE(name, "If-Modified-Since") << "a cached copy was offered";
      EXPECT_NE(name, "If-None-Match") << "a cached copy was offered";
      EXPECT_NE(name, "Proxy-Connection");
      EXPECT_NE(name, "Proxy-Authorization");
      EXPECT_NE(name, "X") << "a header made by the ID";
    }
  }
}

// A server that never answers, and one that trickles without end, both give "" at the
// platform's limits; a reply arriving later than they allow is not waited for. A reply
// over the cap is cut there (so it is no JSON); a large one under it is read whole.
TEST(FetchVideoInfo, GivesUpOnSilentOrTricklingServersAndReadsLargeReplies) {
  for (const char* id : {"3100777", "3100778"}) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(fetch(id), NOTHING) << "video ID " << id;
    std::printf("[ figure ] video ID %s: gave up after %.1f s\n", id, seconds_since(start));
  }
  auto start = std::chrono::steady_clock::now();
  fetch("3100888");
  std::printf("[ figure ] a 17 MiB reply, read to the 16 MiB cap: %.1f s\n", seconds_since(start));
  start = std::chrono::steady_clock::now();
  const VideoInfo large = fetch("3100884");
  std::printf("[ figure ] a 4 MiB reply, read and parsed: %.1f s\n", seconds_since(start));
  EXPECT_EQ(large.super_hd, FILES + "u") << "a large reply under the cap is read whole";
}

// Run with nothing listening on the API host's port.
TEST(NoListener, GivesFiveEmptyTexts) {
  ASSERT_EQ(environment("QS_API_LISTENING"), "0") << "run with --no-listener";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(fetch("3107734"), NOTHING);
  std::printf("[ figure ] refused connection: %.2f s\n", seconds_since(start));
}

// Run with a listener that leaves connection attempts unanswered, as a dead host does,
// for 40 seconds: the lookup has given up long before the host comes to life.
TEST(DeadHost, GivesFiveEmptyTextsBeforeTheHostComesToLife) {
  ASSERT_EQ(environment("QS_API_LISTENING"), "dead") << "run with --dead-host";
  const std::string alive_marker = environment("QS_DEAD_HOST_ALIVE");
  ASSERT_FALSE(file_exists(alive_marker));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(fetch("3107734"), NOTHING);
  EXPECT_FALSE(file_exists(alive_marker)) << "the lookup waited for the host";
  std::printf("[ figure ] unanswered connection attempt: gave up after %.1f s\n", seconds_since(start));
}
