// The engine's parts that need no server: segments, resume state, addresses, file names.
#include <gtest/gtest.h>

#include "platform/download_engine/local_file.h"
#include "platform/download_engine/protocol.h"
#include "platform/download_engine/resume_state.h"
#include "platform/download_engine/segment_map.h"

namespace {
std::vector<std::pair<int64_t, int64_t>> spans(const SegmentMap& map) {
  std::vector<std::pair<int64_t, int64_t>> out;
  for (const Segment& run : map.runs()) out.emplace_back(run.position, run.end);
  return out;
}
}  // namespace

TEST(SegmentMap, SplitsIntoRunsOfAtLeastTheMinimum) {
  struct Case { int64_t total; int64_t min_split; int count; int expected; };
  for (const Case c : {Case{1000, 10, 5, 5}, Case{3, 1, 5, 3}, Case{3, 64, 5, 1}, Case{100, 40, 5, 2},
                       Case{0, 1, 5, 1}, Case{1000, 1, 1, 1}}) {
    SegmentMap map(c.total, c.min_split);
    EXPECT_EQ(map.split(c.count), c.expected) << c.total << "/" << c.count;
    int64_t covered = 0;
    for (const Segment& run : map.runs()) {
      EXPECT_EQ(run.position, covered);
      covered = run.end;
    }
    EXPECT_EQ(covered, c.total);
  }
}

TEST(SegmentMap, TakeOverClaimsUnownedFirstThenTheLargerHalfOfTheLargestRun) {
  SegmentMap map(1000, 10);
  ASSERT_EQ(map.split(2), 2);
  map.claim(0, 0);
  EXPECT_EQ(map.take_over(1), 1);  // the unowned run
  map.mark_written(0, 500);        // worker 0 finished run [0, 500)
  map.mark_written(1, 100);        // worker 1 is at 600 of [500, 1000)
  const std::optional<int> moved = map.take_over(0);
  ASSERT_TRUE(moved);
  EXPECT_EQ(map.run(*moved).position, 800);
  EXPECT_EQ(map.run(*moved).end, 1000);
  EXPECT_EQ(map.run(1).end, 800);  // the victim now stops at the split
  EXPECT_EQ(map.writable(1, 500), 200);
  map.mark_written(1, 500);  // more than remains: clipped
  EXPECT_EQ(map.run(1).position, 800);
  EXPECT_EQ(map.bytes_present(), 800);
}

TEST(SegmentMap, NoTakeOverBelowTwiceTheMinimumOrWithUnknownSize) {
  SegmentMap small(30, 10);
  small.claim(0, 0);
  small.mark_written(0, 11);  // 19 left: halves below 10
  EXPECT_FALSE(small.take_over(1));
  SegmentMap open(SegmentMap::OPEN_END, 10);
  EXPECT_EQ(open.split(4), 1);
  open.claim(0, 0);
  EXPECT_FALSE(open.take_over(1));
  open.mark_written(0, 12345);
  open.finish_open_end(0);
  EXPECT_EQ(open.total(), 12345);
  EXPECT_TRUE(open.complete());
}

TEST(SegmentMap, RestoredRunsKeepWhatWasWrittenAndRestartDropsIt) {
  SegmentMap map(1000, 10, 700, {Segment{100, 100, 300, 5}, Segment{900, 900, 1000, -1}});
  EXPECT_EQ(map.bytes_present(), 700);
  EXPECT_EQ(map.run(0).owner, -1);
  EXPECT_EQ(map.take_over(3), 0);
  map.mark_written(0, 200);
  EXPECT_EQ(map.bytes_present(), 900);
  EXPECT_EQ(spans(SegmentMap(1000, 10, 0, map.pending())), (std::vector<std::pair<int64_t, int64_t>>{{900, 1000}}));
  map.restart_from_zero();
  EXPECT_EQ(map.bytes_present(), 0);
  EXPECT_EQ(spans(map), (std::vector<std::pair<int64_t, int64_t>>{{0, 1000}}));
}

namespace {
ResumeState sample_state() {
  return ResumeState{"http://127.0.0.1:8080/files/视频.mp4", "C:\\下载\\视频.mp4.tmp", 5000, 3000, true,
                     {Segment{1000, 1000, 2000, -1}, Segment{4000, 4000, 5000, -1}}};
}
}  // namespace

TEST(ResumeStateFormat, RoundTripsItsFields) {
  const ByteBuffer bytes = write_resume_state(sample_state());
  ASSERT_FALSE(bytes.empty());
  EXPECT_LE(bytes.size(), RESUME_STATE_MAX_BYTES);
  const std::optional<ResumeState> back = read_resume_state(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->source_url, sample_state().source_url);
  EXPECT_EQ(back->local_file, sample_state().local_file);
  EXPECT_EQ(back->total, 5000);
  EXPECT_EQ(back->kept, 3000);
  ASSERT_EQ(back->pending.size(), 2u);
  EXPECT_EQ(back->pending[1].position, 4000);
  EXPECT_EQ(back->pending[1].end, 5000);
  ResumeState open{"ftp://h/f", "f.tmp", SegmentMap::OPEN_END, 0, false, {Segment{0, 0, SegmentMap::OPEN_END, -1}}};
  const std::optional<ResumeState> open_back = read_resume_state(write_resume_state(open));
  ASSERT_TRUE(open_back);
  EXPECT_EQ(open_back->total, SegmentMap::OPEN_END);
  EXPECT_FALSE(open_back->file_created);
  EXPECT_TRUE(back->file_created);
}

TEST(ResumeStateFormat, RefusesEveryDamagedByteAndBadSizes) {
  const ByteBuffer good = write_resume_state(sample_state());
  for (std::size_t i = 0; i < good.size(); ++i) {
    ByteBuffer bad = good;
    bad[i] ^= 0x5A;
    EXPECT_FALSE(read_resume_state(bad)) << "byte " << i;
  }
  EXPECT_FALSE(read_resume_state({}));
  ByteBuffer shortened(good.begin(), good.end() - 1);
  EXPECT_FALSE(read_resume_state(shortened));
  ByteBuffer oversized = good;
  oversized.resize(RESUME_STATE_MAX_BYTES + 1, 0);
  EXPECT_FALSE(read_resume_state(oversized));
  ResumeState too_long = sample_state();
  too_long.source_url.assign(RESUME_STATE_MAX_BYTES, 'a');
  EXPECT_TRUE(write_resume_state(too_long).empty());
}

TEST(ResumeStateFormat, RefusesRunsThatDoNotAddUp) {
  struct Case { int64_t total; int64_t kept; std::vector<Segment> runs; };
  const Case cases[] = {
      {5000, 3000, {Segment{1000, 1000, 2000, -1}}},                                  // 1000 missing unaccounted
      {5000, 3000, {Segment{1000, 1000, 3000, -1}, Segment{2000, 2000, 2000, -1}}},   // empty run
      {5000, 2000, {Segment{1000, 1000, 3000, -1}, Segment{2500, 2500, 3500, -1}}},   // overlap
      {5000, 4000, {Segment{4500, 4500, 5500, -1}}},                                  // past the end
      {5000, 6000, {}},                                                               // more kept than total
  };
  for (const Case& c : cases) {
    ResumeState state{"http://h/f", "f", c.total, c.kept, true, c.runs};
    EXPECT_FALSE(read_resume_state(write_resume_state(state))) << c.kept;
  }
}

TEST(UrlParsing, AcceptsHttpHttpsAndFtpOnly) {
  struct Case { const char* text; bool ok; const char* scheme; const char* host; int port; const char* path; };
  const Case cases[] = {
      {"http://hc.qingsheng.example/v/1.mp4?x=1", true, "http", "hc.qingsheng.example", 80, "/v/1.mp4?x=1"},
      {"HTTPS://127.0.0.1:8443", true, "https", "127.0.0.1", 8443, "/"},
      {"ftp://user:pw@files.example:2121/a/b.mp4", true, "ftp", "files.example", 2121, "/a/b.mp4"},
      {"file:///C:/x.mp4", false, "", "", 0, ""},
      {"gopher://h/x", false, "", "", 0, ""},
      {"hc.qingsheng.example/1.mp4", false, "", "", 0, ""},
      {"http://:80/x", false, "", "", 0, ""},
      {"http://h:99999/x", false, "", "", 0, ""},
      {"http://h:8x/x", false, "", "", 0, ""},
  };
  for (const Case& c : cases) {
    const std::optional<Url> url = parse_url(c.text);
    ASSERT_EQ(url.has_value(), c.ok) << c.text;
    if (!url) continue;
    EXPECT_EQ(url->scheme, c.scheme);
    EXPECT_EQ(url->host, c.host);
    EXPECT_EQ(url->port, c.port);
    EXPECT_EQ(url->path, c.path);
  }
  const std::optional<Url> ftp = parse_url("ftp://user:pw@files.example/a");
  EXPECT_EQ(ftp->user, "user");
  EXPECT_EQ(ftp->password, "pw");
}

TEST(LocalFileNames, NumberGoesBeforeTheFirstDotOfTheName) {
  struct Case { std::string path; int number; std::string expected; };
  const Case cases[] = {
      {"C:\\dl\\video.mp4.tmp", 1, "C:\\dl\\video(1).mp4.tmp"},
      {"C:\\dl.d\\video", 7, "C:\\dl.d\\video(7)"},
      {"C:/a.b/c.d.e", 99, "C:/a.b/c(99).d.e"},
      {"name.tmp", 2, "name(2).tmp"},
      // "\x81\x5C" is one GBK character whose second byte is "\": no separator there.
      {"C:\\d\\a.\x81\x5C" "b.mp4", 1, "C:\\d\\a(1).\x81\x5C" "b.mp4"},
  };
  for (const Case& c : cases) EXPECT_EQ(numbered_name(c.path, c.number), c.expected) << c.path;
}
