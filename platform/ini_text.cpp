#include "platform/ini_text.h"

#include <optional>
#include <vector>

#include "platform/text.h"

namespace {

struct Line {
  std::size_t begin;    // first byte of the line
  std::size_t end;      // one past the last byte before the line break
  std::size_t next;     // first byte of the following line
};

std::vector<Line> split_lines(std::string_view content) {
  std::vector<Line> lines;
  std::size_t begin = 0;
  while (begin < content.size()) {
    std::size_t end = content.find_first_of("\r\n", begin);
    if (end == std::string_view::npos) {
      lines.push_back({begin, content.size(), content.size()});
      break;
    }
    std::size_t next = end + 1;
    if (content[end] == '\r' && next < content.size() && content[next] == '\n') ++next;
    lines.push_back({begin, end, next});
    begin = next;
  }
  return lines;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

char fold_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Case-insensitive for ASCII letters only, stepping by character so that the second
// byte of a GBK character (which may lie in the ASCII letter range) is compared as is.
bool names_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); i += gbk_char_length(a, i)) {
    if (gbk_char_length(a, i) == 2) {
      if (a.substr(i, 2) != b.substr(i, 2)) return false;
    } else if (fold_ascii(a[i]) != fold_ascii(b[i])) {
      return false;
    }
  }
  return true;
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

struct Location {
  std::optional<std::size_t> section_line;  // index of the "[section]" line
  std::optional<std::size_t> key_line;      // index of the key's line
  std::size_t section_last_entry = 0;       // last non-blank line of the section
};

Location locate(std::string_view content, const std::vector<Line>& lines, std::string_view section,
                std::string_view key) {
  Location found;
  bool inside = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view text = content.substr(lines[i].begin, lines[i].end - lines[i].begin);
    if (const auto name = section_name(text)) {
      if (inside) break;  // the first matching section is the one that counts
      if (names_equal(*name, section)) {
        inside = true;
        found.section_line = i;
        found.section_last_entry = i;
      }
      continue;
    }
    if (!inside) continue;
    if (!trim_blanks(text).empty()) found.section_last_entry = i;
    if (const auto entry = key_line(text); entry && names_equal(entry->key, key)) {
      found.key_line = i;
      break;
    }
  }
  return found;
}

std::string one_line(std::string_view text) {
  std::string line(text);
  for (char& c : line)
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  return line;
}

}  // namespace

std::string ini_lookup(std::string_view content, std::string_view section, std::string_view key) {
  const auto lines = split_lines(content);
  const Location found = locate(content, lines, trim_blanks(section), trim_blanks(key));
  if (!found.key_line) return {};
  const Line& line = lines[*found.key_line];
  const std::string_view value = key_line(content.substr(line.begin, line.end - line.begin))->value;
  return std::string(value.substr(0, gbk_prefix_length(value, INI_VALUE_BUFFER_BYTES - 1)));
}

std::string ini_replace(std::string_view content, std::string_view section, std::string_view key,
                        std::string_view value) {
  const std::string section_text = one_line(trim_blanks(section));
  const std::string key_text = one_line(trim_blanks(key));
  const std::string entry = key_text + "=" + one_line(value);
  const auto lines = split_lines(content);
  const Location found = locate(content, lines, section_text, key_text);

  std::string result;
  if (found.key_line) {
    // The key keeps its name as the file writes it; only its value changes.
    const Line& line = lines[*found.key_line];
    const std::string_view name = key_line(content.substr(line.begin, line.end - line.begin))->key;
    result.append(content.substr(0, line.begin)).append(name).append("=").append(one_line(value));
    result.append(content.substr(line.end));
    return result;
  }
  if (found.section_line) {
    const Line& last = lines[found.section_last_entry];
    result.append(content.substr(0, last.end));
    result.append(last.next > last.end ? content.substr(last.end, last.next - last.end) : "\r\n");
    result.append(entry).append("\r\n").append(content.substr(last.next));
    return result;
  }
  result.assign(content);
  if (!result.empty() && result.back() != '\n' && result.back() != '\r') result.append("\r\n");
  result.append("[").append(section_text).append("]\r\n").append(entry).append("\r\n");
  return result;
}

namespace {

// The form under which names_equal names compare equal: ASCII letters folded, the bytes
// of two-byte characters kept as they are.
std::string folded_name(std::string_view name) {
  std::string folded(name);
  for (std::size_t i = 0; i < folded.size(); ++i) {
    if (is_gbk_lead_byte(static_cast<unsigned char>(folded[i])) && i + 1 < folded.size())
      ++i;
    else
      folded[i] = fold_ascii(folded[i]);
  }
  return folded;
}

}  // namespace

IniIndex::IniIndex(std::string_view content) : content_(content) {
  const std::vector<Line> lines = split_lines(content);
  lines_.reserve(lines.size());
  Range* open = nullptr;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    lines_.emplace_back(lines[i].begin, lines[i].end);
    const auto name = section_name(content.substr(lines[i].begin, lines[i].end - lines[i].begin));
    if (!name) continue;
    if (open) open->end_line = i;
    open = nullptr;
    // As in ini_lookup, the first section of a name is the one that counts.
    const auto [entry, added] = sections_.try_emplace(folded_name(*name), Range{i + 1, lines.size()});
    if (added) {
      open = &entry->second;
      names_.push_back(*name);
    }
  }
}

bool IniIndex::has_section(std::string_view section) const {
  return sections_.contains(folded_name(trim_blanks(section)));
}

std::string IniIndex::lookup(std::string_view section, std::string_view key) const {
  const auto found = sections_.find(folded_name(trim_blanks(section)));
  if (found == sections_.end()) return {};
  key = trim_blanks(key);
  for (std::size_t i = found->second.first_line; i < found->second.end_line; ++i) {
    const auto [begin, end] = lines_[i];
    const auto entry = key_line(content_.substr(begin, end - begin));
    if (!entry || !names_equal(entry->key, key)) continue;
    return std::string(entry->value.substr(0, gbk_prefix_length(entry->value, INI_VALUE_BUFFER_BYTES - 1)));
  }
  return {};
}
