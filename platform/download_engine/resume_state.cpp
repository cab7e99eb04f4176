#include "platform/download_engine/resume_state.h"

#include <algorithm>
#include <array>

// Layout, version 3, every number little-endian:
//   offset size  field
//    0      4    magic "QSRS"
//    4      2    version (3)
//    6      2    flags: bit 0 set when the local file was created, bit 1 when the ETag
//                field holds the ETag's SHA-256 instead of the ETag, bit 2 the same for
//                Last-Modified (others 0)
//    8      8    total size, int64; -1 when the server never told it
//   16      8    bytes already written to the local file, int64
//   24      2    U: byte length of the address
//   26      2    F: byte length of the local file name
//   28      2    R: number of runs still to fetch
//   30      2    E: byte length of the ETag field
//   32      2    L: byte length of the Last-Modified field
//   34      U    address (GBK)
//           F    local file name (GBK)
//           E    ETag, L Last-Modified: as the server sent them (0 bytes when none), or
//                a validator longer than RESUME_STATE_MAX_VALIDATOR as its 32-byte
//                SHA-256 (0 bytes when the system could not compute one)
//           16R  runs: position int64, end int64 (end -1 with an unknown size)
//           4    CRC-32 (IEEE 802.3, as in zip) of every byte before it
// Version 2, which is still read, is the same without flag bits 1 and 2: it dropped a
// longer validator. Version 1, still read too, has no validators: its header ends at
// offset 32 with a reserved 0 in place of E, and no L.
namespace {
constexpr std::array<unsigned char, 4> MAGIC = {'Q', 'S', 'R', 'S'};
constexpr uint16_t VERSION = 3;
constexpr uint16_t FLAG_FILE_CREATED = 1;
constexpr uint16_t FLAG_ETAG_DIGEST = 2;
constexpr uint16_t FLAG_LAST_MODIFIED_DIGEST = 4;
constexpr std::size_t HEADER_BYTES = 34;
constexpr std::size_t HEADER_BYTES_V1 = 32;
constexpr std::size_t RUN_BYTES = 16;
constexpr std::size_t CHECK_BYTES = 4;

// Windows offers no documented CRC-32, so it is computed here (bitwise; states are small).
uint32_t crc32(const unsigned char* data, std::size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void put(ByteBuffer& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

uint64_t get(const ByteBuffer& in, std::size_t at, int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= static_cast<uint64_t>(in[at + i]) << (8 * i);
  return value;
}

int64_t stored_end(int64_t end) { return end == SegmentMap::OPEN_END ? -1 : end; }
int64_t loaded_end(int64_t end) { return end == -1 ? SegmentMap::OPEN_END : end; }

bool runs_are_sound(const ResumeState& state) {
  std::vector<Segment> runs = state.pending;
  std::sort(runs.begin(), runs.end(), [](const Segment& a, const Segment& b) { return a.position < b.position; });
  const bool known = state.total != SegmentMap::OPEN_END;
  if (!known) return runs.size() == 1 && runs[0].position == 0 && runs[0].end == SegmentMap::OPEN_END && state.kept == 0;
  if (state.total < 0 || state.kept < 0 || state.kept > state.total) return false;
  int64_t previous_end = 0;
  int64_t missing = 0;
  for (const Segment& run : runs) {
    if (run.position < previous_end || run.position >= run.end || run.end > state.total) return false;
    previous_end = run.end;
    missing += run.end - run.position;
  }
  return missing + state.kept == state.total;
}
}  // namespace

std::size_t resume_state_text_room(int count) {
  return RESUME_STATE_MAX_BYTES - HEADER_BYTES - CHECK_BYTES - RUN_BYTES * static_cast<std::size_t>(count) -
         2 * RESUME_STATE_MAX_VALIDATOR;
}

namespace {
struct KeptValidator {
  std::string text;
  bool is_digest;
};

// A validator that a state holds, a long one as its digest (one already is when the
// task was resumed from such a state and no reply has given the value since).
KeptValidator kept_validator(const std::string& text, bool is_digest) {
  if (is_digest || text.size() <= RESUME_STATE_MAX_VALIDATOR) return {text, is_digest};
  return {validator_digest(text), true};
}

uint16_t flags_of(const ResumeState& state, bool etag_digest, bool date_digest) {
  return static_cast<uint16_t>((state.file_created ? FLAG_FILE_CREATED : 0) | (etag_digest ? FLAG_ETAG_DIGEST : 0) |
                               (date_digest ? FLAG_LAST_MODIFIED_DIGEST : 0));
}
}  // namespace

ByteBuffer write_resume_state(const ResumeState& state) {
  const auto [etag, etag_digest] = kept_validator(state.validators.etag, state.validators.etag_is_digest);
  const auto [last_modified, date_digest] =
      kept_validator(state.validators.last_modified, state.validators.last_modified_is_digest);
  const std::size_t size = HEADER_BYTES + state.source_url.size() + state.local_file.size() + etag.size() +
                           last_modified.size() + RUN_BYTES * state.pending.size() + CHECK_BYTES;
  if (size > RESUME_STATE_MAX_BYTES) return {};
  ByteBuffer out(MAGIC.begin(), MAGIC.end());
  put(out, VERSION, 2);
  put(out, flags_of(state, etag_digest, date_digest), 2);
  put(out, static_cast<uint64_t>(stored_end(state.total)), 8);
  put(out, static_cast<uint64_t>(state.kept), 8);
  put(out, state.source_url.size(), 2);
  put(out, state.local_file.size(), 2);
  put(out, state.pending.size(), 2);
  put(out, etag.size(), 2);
  put(out, last_modified.size(), 2);
  for (const std::string* text : {&state.source_url, &state.local_file, &etag, &last_modified})
    out.insert(out.end(), text->begin(), text->end());
  for (const Segment& run : state.pending) {
    put(out, static_cast<uint64_t>(run.position), 8);
    put(out, static_cast<uint64_t>(stored_end(run.end)), 8);
  }
  put(out, crc32(out.data(), out.size()), 4);
  return out;
}

std::optional<ResumeState> read_resume_state(const ByteBuffer& bytes) {
  if (bytes.size() < HEADER_BYTES_V1 + CHECK_BYTES || bytes.size() > RESUME_STATE_MAX_BYTES) return std::nullopt;
  if (!std::equal(MAGIC.begin(), MAGIC.end(), bytes.begin())) return std::nullopt;
  const uint64_t version = get(bytes, 4, 2);
  if (version < 1 || version > VERSION) return std::nullopt;
  const std::size_t body = bytes.size() - CHECK_BYTES;
  if (get(bytes, body, 4) != crc32(bytes.data(), body)) return std::nullopt;
  const std::size_t header = version == 1 ? HEADER_BYTES_V1 : HEADER_BYTES;
  if (body < header) return std::nullopt;
  const std::size_t url_size = get(bytes, 24, 2), file_size = get(bytes, 26, 2), count = get(bytes, 28, 2);
  // Version 1 keeps a reserved 0 where version 2 has the ETag's length.
  const std::size_t etag_size = get(bytes, 30, 2), date_size = version == 1 ? 0 : get(bytes, 32, 2);
  if (version == 1 && etag_size != 0) return std::nullopt;
  if (header + url_size + file_size + etag_size + date_size + RUN_BYTES * count != body) return std::nullopt;
  const uint64_t flags = get(bytes, 6, 2);
  const uint64_t known_flags = version == VERSION ? FLAG_FILE_CREATED | FLAG_ETAG_DIGEST | FLAG_LAST_MODIFIED_DIGEST
                                                  : FLAG_FILE_CREATED;
  if ((flags & ~known_flags) != 0) return std::nullopt;
  const auto digest_sound = [](bool is_digest, std::size_t size) { return !is_digest || size == 0 || size == VALIDATOR_DIGEST_BYTES; };
  ResumeState state;
  state.file_created = (flags & FLAG_FILE_CREATED) != 0;
  state.validators.etag_is_digest = (flags & FLAG_ETAG_DIGEST) != 0;
  state.validators.last_modified_is_digest = (flags & FLAG_LAST_MODIFIED_DIGEST) != 0;
  if (!digest_sound(state.validators.etag_is_digest, etag_size) ||
      !digest_sound(state.validators.last_modified_is_digest, date_size))
    return std::nullopt;
  state.total = loaded_end(static_cast<int64_t>(get(bytes, 8, 8)));
  state.kept = static_cast<int64_t>(get(bytes, 16, 8));
  auto text = bytes.begin() + static_cast<std::ptrdiff_t>(header);
  for (auto [field, size] : {std::pair{&state.source_url, url_size}, std::pair{&state.local_file, file_size},
                             std::pair{&state.validators.etag, etag_size},
                             std::pair{&state.validators.last_modified, date_size}}) {
    field->assign(text, text + static_cast<std::ptrdiff_t>(size));
    text += static_cast<std::ptrdiff_t>(size);
  }
  for (std::size_t i = 0, at = body - RUN_BYTES * count; i < count; ++i, at += RUN_BYTES) {
    const int64_t position = static_cast<int64_t>(get(bytes, at, 8));
    state.pending.push_back(Segment{position, position, loaded_end(static_cast<int64_t>(get(bytes, at + 8, 8))), -1});
  }
  if (!runs_are_sound(state)) return std::nullopt;
  return state;
}
