/*
 * Parses the catalogue text line by line, checks each entry by itself and against the earlier
 * ones, then checks the order and the total over the whole list. A broken rule adds a message and
 * checking goes on, so one run reports as many problems as it can. The messages and the parsed
 * entries gather in one CheckResult, which the Checker writes to by reference. The generators at
 * the end turn entries into C++ text and check nothing themselves, so they rely on a result
 * without errors.
 */
#include "catalogue_rules.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <system_error>

namespace catalogue_tool {
namespace {

// Characters DOS takes in a file name besides letters and digits.
constexpr std::string_view dos_name_punctuation = "!#$%&'()-@^_`{}~";

// Device names that DOS resolves before any file, whatever the extension.
constexpr std::array<std::string_view, 12> dos_devices = {
    "CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};

std::string upper(std::string_view text) {
  std::string result(text);
  // The cast to unsigned char matters: toupper is undefined for negative values other than EOF.
  for (char& c : result)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

bool is_dos_name_character(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return std::isalnum(byte) != 0 || dos_name_punctuation.find(c) != std::string_view::npos;
}

// Returns at least one part, even for an empty line, and keeps empty parts: "a", tab, tab, "b"
// gives three, the middle one empty. The parts are views into the line and live only as long as
// its text.
std::vector<std::string_view> split(std::string_view line, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = line.find(separator, start);
    parts.push_back(line.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos)
      return parts;
    start = end + 1;
  }
}

// Keeps a view of the source name and a reference to the result, so both must outlive it.
class Checker {
 public:
  Checker(std::string_view source_name, CheckResult& result)
      : source_name_(source_name), result_(result) {}

  void fail(int line, std::string_view entry, std::string_view rule) {
    std::string message = std::string(source_name_);
    if (line > 0)
      message += ":" + std::to_string(line);
    message += ": ";
    if (!entry.empty())
      message += "entry \"" + std::string(entry) + "\": ";
    message += rule;
    result_.errors.push_back(message);
  }

  // The checks are independent, so one value can earn several messages. Bytes equal characters
  // here because only printable ASCII gets this far.
  void check_text(const SourceEntry& e, std::string_view field, std::string_view value,
                  std::size_t max_length) {
    if (value.empty())
      fail(e.line, e.base_name, std::string(field) + " is empty");
    if (value.size() > max_length)
      fail(e.line, e.base_name,
           std::string(field) + " \"" + std::string(value) + "\" is " +
               std::to_string(value.size()) + " characters, more than " +
               std::to_string(max_length));
    if (!value.empty() && (value.front() == ' ' || value.back() == ' '))
      fail(e.line, e.base_name, std::string(field) + " begins or ends with a space");
  }

  void check_base_name(const SourceEntry& e) {
    const std::string_view base = e.base_name;
    // Stops here because the remaining rules would only add follow-on messages for a name that
    // isn't there.
    if (base.empty())
      return fail(e.line, "", "base name is empty");
    if (base.size() > max_base_name)
      fail(e.line, base,
           "base name is " + std::to_string(base.size()) + " characters, more than " +
               std::to_string(max_base_name));
    if (!std::all_of(base.begin(), base.end(), is_dos_name_character))
      fail(e.line, base, "base name is not a valid DOS file name");
    // Only the whole name counts, in any case: "con" is refused as a device, "co-con" is not.
    const std::string upper_base = upper(base);
    if (std::find(dos_devices.begin(), dos_devices.end(), upper_base) != dos_devices.end())
      fail(e.line, base, "base name is a DOS device name");
    // The size test comes first and guards the three index reads. "ab-x" passes, while "a1-x" and
    // "ab" fail.
    const bool coded = base.size() >= 3 && std::isalpha(static_cast<unsigned char>(base[0])) &&
                       std::isalpha(static_cast<unsigned char>(base[1])) && base[2] == '-';
    if (!coded)
      fail(e.line, base, "base name does not start with a two-letter author code and '-'");
  }

 private:
  std::string_view source_name_;
  CheckResult& result_;
};

std::string author_code(const SourceEntry& e) {
  return upper(e.base_name.substr(0, 2));
}

// Holds codes and authors to a one-to-one pairing, and wants the entries of a code side by side
// with the codes ascending. It needs the entries in file order.
void check_groups(Checker& checker, const std::vector<SourceEntry>& entries) {
  std::map<std::string, std::string> author_of_code;
  std::map<std::string, std::string> code_of_author;
  std::string previous_code;
  std::vector<std::string> closed_codes;
  for (const SourceEntry& e : entries) {
    // Such a name was already reported by check_base_name. Skipping it leaves previous_code alone,
    // so it does not split the group around it.
    if (e.base_name.size() < 3 || e.base_name[2] != '-')
      continue;
    const std::string code = author_code(e);
    const auto known_author = author_of_code.find(code);
    if (known_author != author_of_code.end() && known_author->second != e.author)
      checker.fail(e.line, e.base_name,
                   "author code " + code + " is used for \"" + known_author->second +
                       "\" and for \"" + e.author + "\"");
    // emplace keeps the first author seen for a code, so later entries are all measured against
    // the first use.
    author_of_code.emplace(code, e.author);
    const auto known_code = code_of_author.find(e.author);
    if (known_code != code_of_author.end() && known_code->second != code)
      checker.fail(
          e.line, e.base_name,
          "author \"" + e.author + "\" has the codes " + known_code->second + " and " + code);
    code_of_author.emplace(e.author, code);
    // With codes AB, CD, AB the second AB is found among the closed codes and reported as split,
    // not also as out of order. With AB, EF, CD the last is new but sorts before EF, so the order
    // message appears.
    if (code != previous_code) {
      if (std::find(closed_codes.begin(), closed_codes.end(), code) != closed_codes.end())
        checker.fail(e.line, e.base_name, "the group of author code " + code + " is split");
      else if (!previous_code.empty() && code < previous_code)
        checker.fail(e.line, e.base_name,
                     "author code " + code + " comes after " + previous_code +
                         ": groups must follow the alphabetical order of the codes");
      if (!previous_code.empty())
        closed_codes.push_back(previous_code);
      previous_code = code;
    }
  }
}

// Escapes a checked ASCII text for a C++ string literal.
std::string literal(std::string_view text) {
  std::string result = "\"";
  for (char c : text) {
    // Quote and backslash are enough, since control characters were refused when the line was
    // read.
    if (c == '"' || c == '\\')
      result += '\\';
    result += c;
  }
  return result + "\"";
}

}  // namespace

CheckResult check_catalogue(std::string_view text, std::string_view source_name,
                            const std::filesystem::path& pack_dir) {
  CheckResult result;
  Checker checker(source_name, result);
  int line_number = 0;
  for (std::string_view line : split(text, '\n')) {
    ++line_number;
    // Drops the carriage return of a CRLF ending before the blank-line test, and before it could
    // fail the ASCII test below.
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    // Only a '#' in the first column makes a comment. A line of spaces is not blank and fails the
    // field count.
    if (line.empty() || line.front() == '#')
      continue;
    // Tab is let through as the field separator. Comment lines never reach this test, so they may
    // hold other bytes.
    const auto bad = std::find_if(line.begin(), line.end(), [](char c) {
      const auto byte = static_cast<unsigned char>(c);
      return byte != '\t' && (byte < 32 || byte > 126);
    });
    if (bad != line.end()) {
      checker.fail(line_number, "", "a character outside printable ASCII");
      continue;
    }
    const std::vector<std::string_view> fields = split(line, '\t');
    if (fields.size() != 3) {
      checker.fail(line_number, fields.front(),
                   "expected 3 fields separated by tabs, found " + std::to_string(fields.size()));
      continue;
    }
    SourceEntry entry{line_number, std::string(fields[0]), std::string(fields[1]),
                      std::string(fields[2])};
    checker.check_base_name(entry);
    checker.check_text(entry, "title", entry.title, max_title);
    checker.check_text(entry, "author", entry.author, max_author);
    // Names are compared in upper case because DOS ignores case. The entry is not in the list yet,
    // so it cannot match itself; a third copy gets two messages, one for each earlier line.
    for (const SourceEntry& earlier : result.entries)
      if (upper(earlier.base_name) == upper(entry.base_name))
        checker.fail(line_number, entry.base_name,
                     "base name repeats the entry of line " + std::to_string(earlier.line));
    const std::filesystem::path piece = pack_dir / (entry.base_name + ".lit");
    std::error_code error;
    // The error_code overload does not throw, so a path that cannot be examined counts as missing.
    // An empty name was reported already and would only look for ".lit".
    if (!entry.base_name.empty() && !std::filesystem::is_regular_file(piece, error))
      checker.fail(line_number, entry.base_name, "piece file " + piece.string() + " is missing");
    // Entries that broke a rule are kept too, so later duplicates, the groups and the total are
    // still checked against them. A non-empty list therefore doesn't mean a valid one.
    result.entries.push_back(entry);
  }
  check_groups(checker, result.entries);
  if (result.entries.size() != required_entries)
    checker.fail(0, "",
                 "holds " + std::to_string(result.entries.size()) + " entries, exactly " +
                     std::to_string(required_entries) + " are needed");
  return result;
}

// The count comes from required_entries, not from a list, and agrees with the generated source
// because check_catalogue demands exactly that number.
std::string generated_header() {
  return "// Generated from the catalogue source by the catalogue tool; edit the source.\n"
         "#pragma once\n\n"
         "#include <cstddef>\n\n"
         "namespace catalogue_data {\n\n"
         "struct Entry {\n"
         "  const char* base_name;\n"
         "  const char* title;\n"
         "  const char* author;\n"
         "};\n\n"
         "inline constexpr std::size_t entry_count = " +
         std::to_string(required_entries) +
         ";\n"
         "extern const Entry entries[entry_count];\n\n"
         "}  // namespace catalogue_data\n";
}

// Writes the rows in the order given. Pass only checked entries: more than entry_count would not
// compile, and fewer would leave null pointers in the last rows.
std::string generated_source(const std::vector<SourceEntry>& entries) {
  std::string source =
      "// Generated from the catalogue source by the catalogue tool; edit the source.\n"
      "#include \"catalogue_entries.h\"\n\n"
      "namespace catalogue_data {\n\n"
      "const Entry entries[entry_count] = {\n";
  for (const SourceEntry& e : entries)
    source += "    {" + literal(e.base_name) + ", " + literal(e.title) + ", " + literal(e.author) +
              "},\n";
  return source + "};\n\n}  // namespace catalogue_data\n";
}

}  // namespace catalogue_tool
