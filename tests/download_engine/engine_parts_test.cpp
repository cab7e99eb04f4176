// The engine's parts that need no server: segments, resume state, addresses, file names.
#include <gtest/gtest.h>

#include "platform/download_engine/http_reply.h"
#include "platform/download_engine/local_file.h"
#include "platform/download_engine/pace_bounds.h"
#include "platform/download_engine/protocol.h"
#include "platform/download_engine/read_pacer.h"
#include "platform/download_engine/resume_state.h"
#include "platform/download_engine/segment_map.h"

namespace {
// Reduces a map to the half-open [position, end) pairs of its runs. Position moves as bytes are
// written, so a pair shows what a run still lacks; the owner is left out of the comparison.
std::vector<std::pair<int64_t, int64_t>> spans(const SegmentMap& map) {
  std::vector<std::pair<int64_t, int64_t>> out;
  for (const Segment& run : map.runs()) out.emplace_back(run.position, run.end);
  return out;
}
}  // namespace

TEST(SegmentMap, SplitsIntoRunsOfAtLeastTheMinimum) {
  // The count is the smaller of what was asked for and how many minimum-sized runs fit: 100 bytes
  // with a minimum of 40 give two runs, not five. It never drops below one, so a file smaller than
  // the minimum, and even an empty one, still gets a run.
  struct Case { int64_t total; int64_t min_split; int count; int expected; };
  for (const Case c : {Case{1000, 10, 5, 5}, Case{3, 1, 5, 3}, Case{3, 64, 5, 1}, Case{100, 40, 5, 2},
                       Case{0, 1, 5, 1}, Case{1000, 1, 1, 1}}) {
    SegmentMap map(c.total, c.min_split);
    EXPECT_EQ(map.split(c.count), c.expected) << c.total << "/" << c.count;
    // Walks the runs in order. Each must begin where the one before it ended and the last must end
    // at the total, which rules out gaps and overlaps however the division rounds.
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
  // Worker 0's run is full and the other run has an owner, so nothing is free and a run must be
  // cut. Run 1 has 400 bytes left from 600 to 1000, and the cut falls halfway, at 800.
  const std::optional<int> moved = map.take_over(0);
  ASSERT_TRUE(moved);
  EXPECT_EQ(map.run(*moved).position, 800);
  EXPECT_EQ(map.run(*moved).end, 1000);
  EXPECT_EQ(map.run(1).end, 800);  // the victim now stops at the split
  // The limit follows the moved end: 800 - 600 leaves 200 bytes, although the run reached to 1000
  // when worker 1 began on it.
  EXPECT_EQ(map.writable(1, 500), 200);
  map.mark_written(1, 500);  // more than remains: clipped
  EXPECT_EQ(map.run(1).position, 800);
  // 500 bytes from the first run and 300 from the second. The clipped 300 bytes are not counted,
  // as they belong to the run that was split off.
  EXPECT_EQ(map.bytes_present(), 800);
}

// A run is never cut inside its owner's open request, so that every request is read to
// its end; below twice the minimum the taker takes all that is not asked for yet.
TEST(SegmentMap, TakeOverLeavesTheOpenRequestWhole) {
  // The requested value is an offset in the file, not a length: the end of the owner's open
  // request, with 0 for none. The taken pair is the run the second worker should receive.
  struct Case { int64_t written; int64_t requested; std::optional<std::pair<int64_t, int64_t>> taken; };
  const Case cases[] = {
      {100, 0, std::pair<int64_t, int64_t>{550, 1000}},    // no request open: the later half
      {100, 900, std::pair<int64_t, int64_t>{950, 1000}},  // half of what lies past the request
      {100, 985, std::pair<int64_t, int64_t>{985, 1000}},  // less than twice the minimum: all of it
      {100, 995, std::nullopt},                            // less than the minimum: nothing
      {100, 1000, std::nullopt},                           // the request reaches the end
  };
  // The map is not split here, so run 0 covers all 1000 bytes. With 100 written and no request,
  // 900 remain and the cut is at 100 + 450 = 550. With a request up to 900, only the last 100
  // bytes can be shared, so the cut is at 950. Up to 985, 15 bytes are left, which is under twice
  // the minimum of 10, and all of them move.
  for (const Case& c : cases) {
    SegmentMap map(1000, 10);
    map.claim(0, 0);
    map.mark_written(0, c.written);
    map.set_requested(0, c.requested);
    const std::optional<int> moved = map.take_over(1);
    ASSERT_EQ(moved.has_value(), c.taken.has_value()) << c.requested;
    if (!moved) continue;
    EXPECT_EQ(std::pair(map.run(*moved).position, map.run(*moved).end), *c.taken) << c.requested;
    // The owner's run must end exactly where the taken one begins, or bytes would be fetched twice
    // or not at all.
    EXPECT_EQ(map.run(0).end, c.taken->first);
    EXPECT_GE(map.run(0).end, c.requested);
  }
}

TEST(SegmentMap, NoTakeOverWithUnknownSize) {
  // Without a known end there is no middle to cut at, so the map stays a single run whatever count
  // is asked for, and a second worker gets nothing.
  SegmentMap open(SegmentMap::OPEN_END, 10);
  EXPECT_EQ(open.split(4), 1);
  open.claim(0, 0);
  EXPECT_FALSE(open.take_over(1));
  open.mark_written(0, 12345);
  // The end of the stream settles the size: the position reached, 12345, becomes the total, and
  // only then can the map count as complete.
  open.finish_open_end(0);
  EXPECT_EQ(open.total(), 12345);
  EXPECT_TRUE(open.complete());
}

// A file of unknown size learns its total from a later answer, never below what is
// written.
TEST(SegmentMap, LearntTotalEndsTheOpenRunAndKeepsItsBytes) {
  SegmentMap map(SegmentMap::OPEN_END, 10);
  map.claim(0, 0);
  map.mark_written(0, 300);
  EXPECT_FALSE(map.learn_total(299));
  EXPECT_FALSE(map.size_known());
  ASSERT_TRUE(map.learn_total(1000));
  EXPECT_EQ(spans(map), (std::vector<std::pair<int64_t, int64_t>>{{300, 1000}}));
  EXPECT_EQ(map.bytes_present(), 300);
  EXPECT_EQ(map.run(0).owner, 0);
  EXPECT_FALSE(map.complete());
  map.mark_written(0, 5000);
  EXPECT_TRUE(map.complete());
  EXPECT_EQ(map.bytes_present(), 1000);
  SegmentMap at_the_end(SegmentMap::OPEN_END, 10);
  at_the_end.mark_written(0, 300);
  ASSERT_TRUE(at_the_end.learn_total(300));
  EXPECT_TRUE(at_the_end.complete());
  SegmentMap empty(SegmentMap::OPEN_END, 10);
  ASSERT_TRUE(empty.learn_total(0));
  EXPECT_TRUE(empty.complete());
  EXPECT_EQ(empty.split(5), 1);
  EXPECT_FALSE(empty.take_over(1));
}

TEST(SegmentMap, RestoredRunsKeepWhatWasWrittenAndRestartDropsIt) {
  // The runs list what is missing, and the kept count must match them: 200 + 100 bytes missing of
  // 1000 leaves 700. The first run carries owner 5 on purpose: a worker number from an earlier
  // session means nothing now, so restoring clears it to -1 and the run can be claimed again.
  SegmentMap map(1000, 10, 700, {Segment{100, 100, 300, 5}, Segment{900, 900, 1000, -1}});
  EXPECT_EQ(map.bytes_present(), 700);
  EXPECT_EQ(map.run(0).owner, -1);
  EXPECT_EQ(map.take_over(3), 0);
  // Fills run 0 completely, 100 + 200 = 300. A full run must drop out of the pending list, so only
  // [900, 1000) is left to save.
  map.mark_written(0, 200);
  EXPECT_EQ(map.bytes_present(), 900);
  EXPECT_EQ(spans(SegmentMap(1000, 10, 0, map.pending())), (std::vector<std::pair<int64_t, int64_t>>{{900, 1000}}));
  // Progress and the restored division both go: one run over the whole file replaces them.
  map.restart_from_zero();
  EXPECT_EQ(map.bytes_present(), 0);
  EXPECT_EQ(spans(map), (std::vector<std::pair<int64_t, int64_t>>{{0, 1000}}));
}

namespace {
// A state whose numbers agree, which reading requires: 3000 bytes kept plus two missing runs of
// 1000 make 5000. The non-ASCII names check that text comes back byte for byte.
ResumeState sample_state() {
  return ResumeState{"http://127.0.0.1:8080/files/视频.mp4", "C:\\下载\\视频.mp4.tmp", 5000, 3000, true,
                     {Segment{1000, 1000, 2000, -1}, Segment{4000, 4000, 5000, -1}},
                     {"\"5000-2\"", "Tue, 22 Dec 2026 09:30:00 GMT"}};
}
}  // namespace

TEST(ResumeStateFormat, RoundTripsItsFields) {
  const ByteBuffer bytes = write_resume_state(sample_state());
  // Empty output is how the writer reports a state it cannot save, so this must hold before the
  // bytes are read back.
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
  EXPECT_EQ(back->validators.etag, sample_state().validators.etag);
  EXPECT_EQ(back->validators.last_modified, sample_state().validators.last_modified);
  // An open end has to survive as the total and as the end of the run. This state also has
  // file_created false where the sample has it true, so a flag that always read back as one value
  // would be caught.
  ResumeState open{"ftp://h/f", "f.tmp", SegmentMap::OPEN_END, 0, false, {Segment{0, 0, SegmentMap::OPEN_END, -1}}, {}};
  const std::optional<ResumeState> open_back = read_resume_state(write_resume_state(open));
  ASSERT_TRUE(open_back);
  EXPECT_EQ(open_back->total, SegmentMap::OPEN_END);
  EXPECT_FALSE(open_back->file_created);
  EXPECT_TRUE(back->file_created);
}

// A state saved by the version before validators were kept still resumes, with none.
TEST(ResumeStateFormat, ReadsTheFirstVersion) {
  // The length is passed explicitly because the data contains zero bytes; a string_view built from
  // the pointer alone would stop at the first of them.
  const std::string_view saved(
      "\x51\x53\x52\x53\x01\x00\x01\x00\x88\x13\x00\x00\x00\x00\x00\x00"
      "\xb8\x0b\x00\x00\x00\x00\x00\x00\x23\x00\x11\x00\x02\x00\x00\x00"
      "\x68\x74\x74\x70\x3a\x2f\x2f\x31\x32\x37\x2e\x30\x2e\x30\x2e\x31"
      "\x3a\x38\x30\x38\x30\x2f\x66\x69\x6c\x65\x73\x2f\x6f\x6e\x65\x2e"
      "\x6d\x70\x34\x43\x3a\x5c\x64\x6c\x5c\x6f\x6e\x65\x2e\x6d\x70\x34"
      "\x2e\x74\x6d\x70\xe8\x03\x00\x00\x00\x00\x00\x00\xd0\x07\x00\x00"
      "\x00\x00\x00\x00\xa0\x0f\x00\x00\x00\x00\x00\x00\x88\x13\x00\x00"
      "\x00\x00\x00\x00\x74\x3e\x6c\x1f",
      120);
  const std::optional<ResumeState> state = read_resume_state(ByteBuffer(saved.begin(), saved.end()));
  ASSERT_TRUE(state);
  EXPECT_EQ(state->source_url, "http://127.0.0.1:8080/files/one.mp4");
  EXPECT_EQ(state->local_file, "C:\\dl\\one.mp4.tmp");
  EXPECT_EQ(state->total, 5000);
  EXPECT_EQ(state->kept, 3000);
  // Building a map from the state shows that the old runs are still usable for resuming: 3000 kept
  // and 2000 missing fill the 5000.
  EXPECT_EQ(spans(SegmentMap(5000, 1, state->kept, state->pending)),
            (std::vector<std::pair<int64_t, int64_t>>{{1000, 2000}, {4000, 5000}}));
  EXPECT_TRUE(state->validators.empty());
}

// A state saved by the version that dropped long validators still resumes, with its own.
TEST(ResumeStateFormat, ReadsTheSecondVersion) {
  const std::string_view saved(
      "\x51\x53\x52\x53\x02\x00\x01\x00\x88\x13\x00\x00\x00\x00\x00\x00"
      "\xb8\x0b\x00\x00\x00\x00\x00\x00\x23\x00\x11\x00\x02\x00\x08\x00"
      "\x1d\x00\x68\x74\x74\x70\x3a\x2f\x2f\x31\x32\x37\x2e\x30\x2e\x30"
      "\x2e\x31\x3a\x38\x30\x38\x30\x2f\x66\x69\x6c\x65\x73\x2f\x6f\x6e"
      "\x65\x2e\x6d\x70\x34\x43\x3a\x5c\x64\x6c\x5c\x6f\x6e\x65\x2e\x6d"
      "\x70\x34\x2e\x74\x6d\x70\x22\x31\x33\x38\x38\x2d\x31\x22\x4d\x6f"
      "\x6e\x2c\x20\x32\x31\x20\x44\x65\x63\x20\x32\x30\x32\x36\x20\x30"
      "\x38\x3a\x30\x30\x3a\x30\x30\x20\x47\x4d\x54\xe8\x03\x00\x00\x00"
      "\x00\x00\x00\xd0\x07\x00\x00\x00\x00\x00\x00\xa0\x0f\x00\x00\x00"
      "\x00\x00\x00\x88\x13\x00\x00\x00\x00\x00\x00\xd1\x21\x12\x9f",
      159);
  const std::optional<ResumeState> state = read_resume_state(ByteBuffer(saved.begin(), saved.end()));
  ASSERT_TRUE(state);
  EXPECT_EQ(state->source_url, "http://127.0.0.1:8080/files/one.mp4");
  EXPECT_EQ(state->kept, 3000);
  EXPECT_EQ(state->validators.etag, "\"1388-1\"");
  EXPECT_EQ(state->validators.last_modified, "Mon, 21 Dec 2026 08:00:00 GMT");
  EXPECT_FALSE(state->validators.has_digest());
}

// Too long to be kept as it is, a validator is kept as its digest: the version can still
// be told from another, though no If-Range can ask for it.
TEST(ResumeStateFormat, KeepsALongValidatorAsItsDigest) {
  const std::string long_etag = "\"" + std::string(RESUME_STATE_MAX_VALIDATOR, 'v') + "-1\"";
  const std::string other_etag = "\"" + std::string(RESUME_STATE_MAX_VALIDATOR, 'v') + "-2\"";
  ResumeState saved = sample_state();
  saved.validators = {long_etag, ""};
  const ByteBuffer bytes = write_resume_state(saved);
  ASSERT_FALSE(bytes.empty());
  EXPECT_LT(bytes.size(), write_resume_state(sample_state()).size() + long_etag.size());
  const std::optional<ResumeState> back = read_resume_state(bytes);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->validators.etag_is_digest);
  EXPECT_EQ(back->validators.if_range(), "");
  EXPECT_FALSE(back->validators.differ({long_etag, ""}));
  EXPECT_TRUE(back->validators.differ({other_etag, ""}));
  EXPECT_TRUE(back->validators.differ({}));  // nothing confirms the version
  // Stopped again before any reply, the task keeps the digest it had.
  ResumeState again = *back;
  const std::optional<ResumeState> twice = read_resume_state(write_resume_state(again));
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->validators.etag, back->validators.etag);
  EXPECT_TRUE(twice->validators.etag_is_digest);
}

TEST(ResumeStateFormat, RefusesEveryDamagedByteAndBadSizes) {
  const ByteBuffer good = write_resume_state(sample_state());
  // XOR with a nonzero constant changes the byte whatever its value, so every position is really
  // damaged once. A change anywhere, in a number or in the text, must make the whole state
  // unreadable rather than resume at wrong offsets.
  for (std::size_t i = 0; i < good.size(); ++i) {
    ByteBuffer bad = good;
    bad[i] ^= 0x5A;
    EXPECT_FALSE(read_resume_state(bad)) << "byte " << i;
  }
  EXPECT_FALSE(read_resume_state({}));
  ByteBuffer shortened(good.begin(), good.end() - 1);
  EXPECT_FALSE(read_resume_state(shortened));
  ByteBuffer oversized = good;
  // The valid state is still there at the front, followed by zeros up to one byte past the limit;
  // a good beginning does not excuse the size.
  oversized.resize(RESUME_STATE_MAX_BYTES + 1, 0);
  EXPECT_FALSE(read_resume_state(oversized));
  ResumeState too_long = sample_state();
  // The address alone uses up the limit, leaving no room for the other fields. The writer then
  // returns nothing instead of a state that the reader would refuse.
  too_long.source_url.assign(RESUME_STATE_MAX_BYTES, 'a');
  EXPECT_TRUE(write_resume_state(too_long).empty());
}

TEST(ResumeStateFormat, RefusesRunsThatDoNotAddUp) {
  struct Case { int64_t total; int64_t kept; std::vector<Segment> runs; };
  // In the second, third and fourth rows the sum is right, for example 2000 + 2000 + 1000 = 5000
  // for the overlap, so adding up sizes is not enough: each run must also be non-empty, lie inside
  // the file and not overlap another.
  const Case cases[] = {
      {5000, 3000, {Segment{1000, 1000, 2000, -1}}},                                  // 1000 missing unaccounted
      {5000, 3000, {Segment{1000, 1000, 3000, -1}, Segment{2000, 2000, 2000, -1}}},   // empty run
      {5000, 2000, {Segment{1000, 1000, 3000, -1}, Segment{2500, 2500, 3500, -1}}},   // overlap
      {5000, 4000, {Segment{4500, 4500, 5500, -1}}},                                  // past the end
      {5000, 6000, {}},                                                               // more kept than total
  };
  for (const Case& c : cases) {
    ResumeState state{"http://h/f", "f", c.total, c.kept, true, c.runs, {}};
    // The refusal may come from either side, since empty output from the writer is refused by the
    // reader too.
    EXPECT_FALSE(read_resume_state(write_resume_state(state))) << c.kept;
  }
}

TEST(Validators, ADifferenceInEitherNamesAnotherVersion) {
  const std::string date = "Mon, 21 Dec 2026 08:00:00 GMT";
  const Validators digest_a{validator_digest("\"a\""), "", true};
  struct Case { const char* name; Validators kept, reply; bool differ; };
  const Case cases[] = {
      {"same", {"\"a\"", date}, {"\"a\"", date}, false},
      {"other ETag", {"\"a\"", date}, {"\"b\"", date}, true},
      {"other date", {"\"a\"", date}, {"\"a\"", "Tue, 22 Dec 2026 09:30:00 GMT"}, true},
      {"nothing to compare", {"\"a\"", ""}, {"", "Tue, 22 Dec 2026 09:30:00 GMT"}, false},  // If-Range asked
      {"nothing kept", {}, {"\"b\"", ""}, false},
      {"digest, same", digest_a, {"\"a\"", date}, false},
      {"digest, other", digest_a, {"\"b\"", ""}, true},
      {"digest, reply without it", digest_a, {"", date}, true},
      {"digest beside a date, reply with the date only", {digest_a.etag, date, true}, {"", date}, false},
      {"digest that could not be made", {"", "", true}, {"\"a\"", ""}, true},
      {"weak ETag alone, reply without it", {"W/\"a\"", ""}, {}, true},
      {"weak ETag alone, same", {"W/\"a\"", ""}, {"W/\"a\"", ""}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.kept.differ(c.reply), c.differ) << c.name;
  EXPECT_EQ(validator_digest("\"a\"").size(), VALIDATOR_DIGEST_BYTES);
  EXPECT_NE(validator_digest("\"a\""), validator_digest("\"b\""));
}

// The request's header lines: If-Range goes out whenever the version is kept exactly.
TEST(HttpReply, RangeHeadersAskForTheKeptVersion) {
  const std::string date = "Mon, 21 Dec 2026 08:00:00 GMT";
  struct Case { const char* name; int64_t start, end; Validators version; std::string lines; };
  const Case cases[] = {
      {"no version", 100, 200, {}, "Range: bytes=100-199\r\n"},
      {"to the end", 100, -1, {}, "Range: bytes=100-\r\n"},
      {"strong ETag", 0, 10, {"\"a\"", date}, "Range: bytes=0-9\r\nIf-Range: \"a\"\r\n"},
      {"weak ETag: the date", 0, 10, {"W/\"a\"", date}, "Range: bytes=0-9\r\nIf-Range: " + date + "\r\n"},
      {"date alone", 0, 10, {"", date}, "Range: bytes=0-9\r\nIf-Range: " + date + "\r\n"},
      {"ETag as a digest: the date", 0, 10, {validator_digest("\"a\""), date, true}, "Range: bytes=0-9\r\nIf-Range: " + date + "\r\n"},
      {"digests only", 0, 10, {validator_digest("\"a\""), validator_digest(date), true, true}, "Range: bytes=0-9\r\n"},
      {"weak ETag alone", 0, 10, {"W/\"a\"", ""}, "Range: bytes=0-9\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(range_headers(c.start, c.end, c.version), c.lines) << c.name;
}

// A body stalls when a window passes without BODY_FLOOR_BYTES more; a receive that got
// all it asked for (data was waiting for the reader) never counts against it.
TEST(BodyFloor, ATrickleStallsAndAHeldBackReaderDoesNot) {
  using namespace std::chrono_literals;
  struct Case { const char* name; std::size_t asked, got; std::chrono::milliseconds every; int receives; bool stalls; };
  const Case cases[] = {
      {"a byte a second", 4096, 1, 1000ms, 7, true},
      {"a byte a second, not a window yet", 4096, 1, 1000ms, 5, false},
      {"a kilobyte a second", 4096, 1024, 1000ms, 30, false},
      {"full receives, far apart", 4096, 4096, 5000ms, 10, false},
      {"full small receives", 16, 16, 1000ms, 30, false},
  };
  for (const Case& c : cases) {
    BodyFloor floor;
    BodyFloor::Clock::time_point now{};
    floor.start(6s, now);
    bool stalled = false;
    for (int i = 0; i < c.receives && !stalled; ++i) stalled = floor.stalled(c.asked, c.got, now += c.every);
    EXPECT_EQ(stalled, c.stalls) << c.name;
  }
  BodyFloor unwatched;
  unwatched.start(BodyFloor::Clock::duration::zero(), {});
  EXPECT_FALSE(unwatched.stalled(4096, 1, BodyFloor::Clock::time_point{} + 1h));
}

// A slow connection is read after a wait, so that each read carries about an interval's
// worth (the rest of a body whole); a fast one, or one whose pace is not known yet, at once.
TEST(ReadPacer, WaitsOnlyForASlowConnection) {
  using namespace std::chrono_literals;
  struct Case {
    std::size_t block;
    std::chrono::microseconds every;
    std::size_t most;
    bool ends_body;
    std::chrono::milliseconds wait;
  };
  // 40000 bytes every 20 ms is 2 MB/s. At that pace 100000 bytes take 50 ms to arrive: the full
  // time is waited when they end the body, half of it otherwise. At 1.6 GB/s the largest read, 4
  // << 20 bytes, fills in under 3 ms, so waiting gains nothing.
  const Case cases[] = {
      {40000, 20000us, 4 << 20, false, 1000ms},  // 2 MB/s: an interval's worth
      {40000, 20000us, 100000, false, 25ms},     // 2 MB/s, reads of at most 100 kB: half of one
      {40000, 20000us, 100000, true, 50ms},      // 100 kB that end the body: all of them
      {40000, 20000us, 4 << 20, true, 1000ms},   // a body's long rest: still an interval's worth
      {16000000, 10000us, 4 << 20, false, 0ms},  // 1.6 GB/s fills the largest read at once
  };
  for (const Case& c : cases) {
    // The pacer is handed every time point, so the test moves time forward itself and never
    // sleeps.
    const ReadPacer::Clock::time_point start{};
    ReadPacer pacer;
    pacer.restart(start);
    EXPECT_EQ(pacer.wait(start, c.most, c.ends_body), ReadPacer::Clock::duration::zero());  // pace not known yet
    EXPECT_EQ(pacer.size(start, c.most), c.most);
    auto now = start;
    // The time advances before each record, so a block is reported at the end of the period it
    // took to arrive. In the slow cases this feeds 800000 bytes over 400 ms.
    for (int i = 0; i < 20; ++i) pacer.record(c.block, now += c.every);
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(pacer.wait(now, c.most, c.ends_body));
    // The pace is measured and the wait is cut to whole milliseconds, hence a tolerance instead of
    // equality.
    EXPECT_NEAR(static_cast<double>(wait.count()), static_cast<double>(c.wait.count()), 2.0) << c.block;
    // Asked of a read that waits for all: a little more than has come, never more than most.
    const std::size_t asked = pacer.size(now + wait, c.most);
    EXPECT_LE(asked, c.most);
    // The formula below has 2 MB/s written into it, which fits just the rows that wait. After 25
    // ms it gives 62500 + 4096 = 66596 bytes; after 50 ms it gives 129096, which the largest read
    // cuts to 100000.
    if (c.wait.count() > 0) {
      const double come = 1.25 * 2e6 * (static_cast<double>(wait.count()) / 1000.0) + 4096;
      EXPECT_NEAR(static_cast<double>(asked), std::min(come, static_cast<double>(c.most)), 8000.0);
    }
  }
}

// Only a 206 for exactly the asked range, or a 200, is a reply the task judges.
TEST(HttpReply, OnlyTheAskedRangeOrTheWholeFileIsAccepted) {
  struct Case {
    const char* name;
    HttpReplyHeaders headers;
    int64_t start, end;
    std::optional<FailureKind> failure;
    bool partial;
    int64_t reply_start, reply_end, total;
  };
  // Offsets asked for and returned are half-open, while Content-Range names the last byte: 100-199
  // is [100, 200). A reply may stop short of the asked end only where the file ends, as with
  // 900-1100 of 1000 bytes; 100-149 is refused because more was available. Content-Length must
  // agree with the range when it is given. A 200 starts at 0 whatever was asked, so the caller
  // must not write it at the asked offset; -1 stands for an end or total that is not known.
  const Case cases[] = {
      {"asked range", {206, "bytes 100-199/1000", "100", "", ""}, 100, 200, std::nullopt, true, 100, 200, 1000},
      {"range cut at the end", {206, "bytes 900-999/1000", "100", "", ""}, 900, 1100, std::nullopt, true, 900, 1000, 1000},
      {"open range", {206, "bytes 100-999/1000", "", "", ""}, 100, -1, std::nullopt, true, 100, 1000, 1000},
      {"another start", {206, "bytes 0-199/1000", "200", "", ""}, 100, 200, FailureKind::RETRY_CONNECTION, false, 0, 0, 0},
      {"shorter range", {206, "bytes 100-149/1000", "50", "", ""}, 100, 200, FailureKind::RETRY_CONNECTION, false, 0, 0, 0},
      {"length of another range", {206, "bytes 100-199/1000", "150", "", ""}, 100, 200, FailureKind::RETRY_CONNECTION, false, 0, 0, 0},
      {"no content range", {206, "", "100", "", ""}, 100, 200, FailureKind::RETRY_CONNECTION, false, 0, 0, 0},
      {"whole file", {200, "", "1000", "", ""}, 100, 200, std::nullopt, false, 0, 1000, 1000},
      {"whole file without a length", {200, "", "", "", ""}, 100, 200, std::nullopt, false, 0, -1, -1},
      {"server busy", {503, "", "", "", ""}, 100, 200, FailureKind::RETRY_CONNECTION, false, 0, 0, 0},
      {"range not satisfiable", {416, "bytes */1000", "", "", ""}, 100, 200, FailureKind::RETRY_CONNECTION, false, 0, 0, 0},
      {"not found", {404, "", "", "", ""}, 100, 200, FailureKind::STOP_TASK, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const Result<RangeReply> result = judge_http_reply(c.headers, c.start, c.end);
    if (c.failure) {
      ASSERT_TRUE(std::holds_alternative<Failure>(result)) << c.name;
      EXPECT_EQ(std::get<Failure>(result).kind, *c.failure) << c.name;
      // The remaining columns of a failure row are fillers, and std::get would throw for a result
      // that holds a Failure.
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<RangeReply>(result)) << c.name;
    const RangeReply& reply = std::get<RangeReply>(result);
    EXPECT_EQ(reply.partial, c.partial) << c.name;
    EXPECT_EQ(reply.start, c.reply_start) << c.name;
    EXPECT_EQ(reply.end, c.reply_end) << c.name;
    EXPECT_EQ(reply.total, c.total) << c.name;
  }
}

// A 416 that puts the end of the file where the request begins is the empty range
// there, with the file's length; any other 416 is a failed attempt.
TEST(HttpReply, A416AtTheEndOfTheFileTellsItsLength) {
  struct Case { const char* content_range; int64_t start; bool accepted; };
  const Case cases[] = {
      {"bytes */0", 0, true},        // a file of 0 bytes, its first request
      {"bytes */1000", 1000, true},  // every byte has come
      {"bytes */1000", 100, false},  // the range lies inside the file: nonsense
      {"bytes */1000", 1100, false},
      {"", 0, false},
      {"bytes */*", 0, false},
      {"bytes 0-0/0", 0, false},
  };
  for (const Case& c : cases) {
    const Result<RangeReply> result = judge_http_reply({416, c.content_range, "0", "", ""}, c.start, c.start + 65536);
    if (!c.accepted) {
      ASSERT_TRUE(std::holds_alternative<Failure>(result)) << c.content_range << " at " << c.start;
      EXPECT_EQ(std::get<Failure>(result).kind, FailureKind::RETRY_CONNECTION) << c.content_range;
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<RangeReply>(result)) << c.content_range;
    const RangeReply& reply = std::get<RangeReply>(result);
    EXPECT_TRUE(reply.partial);
    EXPECT_EQ(reply.start, c.start);
    EXPECT_EQ(reply.end, c.start);
    EXPECT_EQ(reply.total, c.start);
  }
}

TEST(UrlParsing, AcceptsHttpHttpsAndFtpOnly) {
  struct Case { const char* text; bool ok; const char* scheme; const char* host; int port; const char* path; };
  // The scheme is lowered, a missing path becomes "/", the query stays part of the path, and http
  // without a port gets 80. An address without a scheme or host is refused, as is a port that is
  // above 65535 or not entirely digits.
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
  // The part before the @ is split into user and password and must not end up in the host.
  const std::optional<Url> ftp = parse_url("ftp://user:pw@files.example/a");
  EXPECT_EQ(ftp->user, "user");
  EXPECT_EQ(ftp->password, "pw");
}

TEST(LocalFileNames, NumberGoesBeforeTheFirstDotOfTheName) {
  struct Case { std::string path; int number; std::string expected; };
  // Only dots after the last separator count, so the one in the folder dl.d is skipped, and both
  // slashes separate. Reading the GBK byte 0x5C as a separator would make b.mp4 the name and put
  // the number after b. That literal is written in two pieces because a hex escape takes in every
  // hex digit that follows, and b is one.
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
