#include "platform/ini_text.h"

#include <algorithm>
#include <optional>

#include "platform/text.h"

namespace {

struct Line {
  std::size_t begin;  // first byte of the line
  std::size_t end;    // one past the last byte before the line break
  std::size_t next;   // first byte of the following line
};

// The one way through an INI text's lines: the line that starts at begin, ended by CR,
// LF or CR LF, or by the end of the text.
Line line_at(std::string_view content, std::size_t begin) {
  const std::size_t end = std::min(content.find_first_of("\r\n", begin), content.size());
  std::size_t next = end == content.size() ? end : end + 1;
  if (end < content.size() && content[end] == '\r' && next < content.size() && content[next] == '\n') ++next;
  return {begin, end, next};
}

std::string_view line_text(std::string_view content, const Line& line) {
  return content.substr(line.begin, line.end - line.begin);
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

char fold_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The form under which two names are the same name: ASCII letters folded, a two-byte
// character kept as it is (its second byte may lie in the ASCII letter range).
std::string folded_name(std::string_view name) {
  std::string folded(name);
  for (std::size_t i = 0; i < folded.size(); i += gbk_char_length(folded, i))
    if (gbk_char_length(folded, i) == 1) folded[i] = fold_ascii(folded[i]);
  return folded;
}

// The section name of a "[name]" line, or nothing for any other line. The closing "]"
// is found by character: many GBK characters (沒, 廬, 慮, ...) end in the byte 0x5D.
std::optional<std::string_view> section_name(std::string_view line) {
  line = trim_blanks(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  const auto close = gbk_find_char(line, ']', 1);
  if (close == std::string_view::npos) return std::nullopt;
  return trim_blanks(line.substr(1, close - 1));
}

struct KeyLine {
  std::string_view key;
  std::string_view value;
};

std::optional<KeyLine> key_line(std::string_view line) {
  const auto equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return KeyLine{trim_blanks(line.substr(0, equals)), trim_blanks(line.substr(equals + 1))};
}

// What a walk through one section's lines finds: the line of the key, and where a line
// added to the section goes (after its last line that is not blank, so before the blank
// lines that part it from the next section).
struct SectionScan {
  std::optional<Line> key;
  std::size_t entries_end;
};

// Walks the lines from begin (the line after the section's "[name]" line) to end (the
// next "[name]" line); the first line of the key wins.
SectionScan scan_section(std::string_view content, std::size_t begin, std::size_t end, std::string_view folded_key) {
  SectionScan scan{std::nullopt, begin};
  const std::string_view body = content.substr(0, end);
  for (std::size_t at = begin; at < body.size();) {
    const Line line = line_at(body, at);
    at = line.next;
    const std::string_view text = line_text(body, line);
    if (trim_blanks(text).empty()) continue;
    scan.entries_end = line.next;
    if (const auto entry = key_line(text); entry && folded_name(entry->key) == folded_key) {
      scan.key = line;
      break;
    }
  }
  return scan;
}

std::string one_line(std::string_view text) {
  std::string line(text);
  for (char& c : line)
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  return line;
}

// Adds line with a CR LF, first ending the text's last line when nothing ends it.
void append_line(std::string& text, std::string_view line) {
  if (!text.empty() && text.back() != '\n' && text.back() != '\r') text.append("\r\n");
  text.append(line).append("\r\n");
}

}  // namespace

std::string ini_lookup(std::string_view content, std::string_view section, std::string_view key) {
  return IniIndex(content).lookup(section, key);
}

std::string ini_replace(std::string_view content, std::string_view section, std::string_view key,
                        std::string_view value) {
  const std::string section_text = one_line(trim_blanks(section));
  const std::string key_text = one_line(trim_blanks(key));
  const std::string entry = key_text + "=" + one_line(value);
  std::string result;
  const IniIndex index(content);
  const IniIndex::Range* found = index.section_range(folded_name(section_text));
  if (!found) {
    result.assign(content);
    append_line(result, "[" + section_text + "]");
    append_line(result, entry);
    return result;
  }
  const SectionScan scan = scan_section(content, found->begin, found->end, folded_name(key_text));
  if (scan.key) {
    // The key keeps its name as the file writes it; only its value changes.
    const std::string_view name = key_line(line_text(content, *scan.key))->key;
    result.append(content.substr(0, scan.key->begin)).append(name).append("=").append(one_line(value));
    result.append(content.substr(scan.key->end));
    return result;
  }
  result.assign(content.substr(0, scan.entries_end));
  append_line(result, entry);
  result.append(content.substr(scan.entries_end));
  return result;
}

IniIndex::IniIndex(std::string_view content) : content_(content) {
  Range* open = nullptr;
  for (std::size_t begin = 0; begin < content.size();) {
    const Line line = line_at(content, begin);
    begin = line.next;
    const auto name = section_name(line_text(content, line));
    if (!name) continue;
    if (open) open->end = line.begin;
    open = nullptr;
    // The first section of a name is the one that counts.
    const auto [entry, added] = sections_.try_emplace(folded_name(*name), Range{line.next, content.size()});
    if (added) {
      open = &entry->second;
      names_.push_back(*name);
    }
  }
}

const IniIndex::Range* IniIndex::section_range(const std::string& folded_section) const {
  const auto found = sections_.find(folded_section);
  return found == sections_.end() ? nullptr : &found->second;
}

bool IniIndex::has_section(std::string_view section) const {
  return section_range(folded_name(trim_blanks(section))) != nullptr;
}

std::string IniIndex::lookup(std::string_view section, std::string_view key) const {
  const Range* found = section_range(folded_name(trim_blanks(section)));
  if (!found) return {};
  const SectionScan scan = scan_section(content_, found->begin, found->end, folded_name(trim_blanks(key)));
  if (!scan.key) return {};
  const std::string_view value = key_line(line_text(content_, *scan.key))->value;
  return std::string(value.substr(0, gbk_prefix_length(value, INI_VALUE_BUFFER_BYTES - 1)));
}
