#pragma once
// INI text handling on the file's own bytes (GBK), with the semantics of the Windows
// profile functions that the program relies on: section and key names compare without
// regard to ASCII letter case, blanks around names and values are dropped, the first
// matching section and key win, and a write changes one line and keeps every other
// byte of the file. The Windows profile API itself is not used because it decodes
// files with the system code page, which would garble GBK on most systems.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Values come back through a buffer of this many bytes, so one byte less at most.
inline constexpr std::size_t INI_VALUE_BUFFER_BYTES = 10240;

// The value of key in section, or "" when the section or key is missing: one lookup of
// an IniIndex made for it.
std::string ini_lookup(std::string_view content, std::string_view section, std::string_view key);

// content with key of section set to value: an existing key line is replaced in place,
// a missing key is added at the end of its section, a missing section at the end of
// the text. A line break inside section, key or value would let a value add or change
// other keys, so each CR, LF and NUL there is written as a space.
std::string ini_replace(std::string_view content, std::string_view section, std::string_view key,
                        std::string_view value);

// An INI text's sections found once, for a caller that reads many keys of one text: a
// lookup then walks only its own section instead of the whole text. ini_lookup and
// ini_replace go through it too, so that reads and writes agree on where a section
// begins and ends and on which line holds a key. It keeps views into content, which
// must outlive it.
class IniIndex {
 public:
  explicit IniIndex(std::string_view content);
  IniIndex(const IniIndex&) = delete;
  IniIndex& operator=(const IniIndex&) = delete;

  std::string lookup(std::string_view section, std::string_view key) const;
  bool has_section(std::string_view section) const;
  // The number of differently named sections.
  std::size_t section_count() const { return sections_.size(); }
  // Every differently named section's name as the text first writes it, in file order.
  const std::vector<std::string_view>& section_names() const { return names_; }

 private:
  // Replaces the line that a lookup reads, so it finds that line as a lookup does.
  friend std::string ini_replace(std::string_view, std::string_view, std::string_view, std::string_view);

  // A section's lines, as byte offsets: nothing per line is kept, so the index costs a few
  // bytes per section whatever the text holds.
  struct Range {
    std::size_t begin;  // the line after the "[name]" line
    std::size_t end;    // the next "[name]" line, or the text's end
  };
  // The first section whose name folds to folded_section, or nullptr.
  const Range* section_range(const std::string& folded_section) const;

  std::string_view content_;
  std::unordered_map<std::string, Range> sections_;  // by the name's folded form
  std::vector<std::string_view> names_;
};
