#pragma once
// The resume state: what a stopped task needs to go on later, as an opaque byte buffer
// of at most RESUME_STATE_MAX_BYTES (layout in resume_state.cpp).
#include <optional>
#include <string>
#include <vector>

#include "platform/download_engine.h"
#include "platform/download_engine/protocol.h"
#include "platform/download_engine/segment_map.h"

struct ResumeState {
  std::string source_url;   // the address the task fetched (GBK)
  std::string local_file;   // the file it wrote, the engine's renaming included (GBK)
  int64_t total = SegmentMap::OPEN_END;
  int64_t kept = 0;         // bytes already in the file
  bool file_created = true; // false: stopped before its local file was made
  std::vector<Segment> pending;  // runs still to fetch: position and end
  Validators validators;    // the version the kept bytes belong to (none in a version 1 state)
};

// The longest validator a state keeps as it is; a longer one is kept as its digest, so
// that validators never crowd out the runs.
inline constexpr std::size_t RESUME_STATE_MAX_VALIDATOR = 128;

// Empty when the state would not fit in RESUME_STATE_MAX_BYTES.
ByteBuffer write_resume_state(const ResumeState& state);
// Nothing when the buffer is empty, too long, damaged or inconsistent.
std::optional<ResumeState> read_resume_state(const ByteBuffer& bytes);
// The longest address plus file name a state of count runs can carry.
std::size_t resume_state_text_room(int count);
