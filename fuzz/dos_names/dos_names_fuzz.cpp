// DOS names of any bytes, looked up, opened, made, replaced and removed in a
// small tree: nothing crashes, a name's case of letters never changes what it
// finds, and a replacement leaves the tree as it found it but for its name.
// Names that change the tree stay inside it (no root, no "..").
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "../scratch_directory.h"
#include "pc/dos.h"

namespace {

namespace fs = std::filesystem;
using namespace pc::dos;

fs::path root;

void put_file(const fs::path& path, const char* content) {
  std::ofstream(path, std::ios::binary) << content;
}

// Files that differ only in case, a directory tree found by another case,
// a code page 437 name and a read-only file.
void build_tree() {
  fs::remove_all(root);
  fs::create_directories(root / "Sub" / "Deep");
  put_file(root / "Piece.LIT", "piece");
  put_file(root / "ab.txt", "lower");
  put_file(root / "AB.TXT", "upper");
  put_file(root / "Sub" / "Inner.txt", "inner");
  put_file(root / "Sub" / "Deep" / "x", "x");
  put_file(root /
               "\xC3\xBC"
               "BER.TXT",
           "umlaut");
  put_file(root / "RO.APP", "read-only");
  fs::permissions(root / "RO.APP", fs::perms::owner_read | fs::perms::group_read);
}

std::set<std::string> tree() {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator("."))
    names.insert(entry.path().string());
  return names;
}

std::string toggled(const std::string& name) {
  std::string other = name;
  for (char& c : other) {
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
    else if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return other;
}

// No root and no way up: a name that may change what it names.
bool confined(const std::string& name) {
  if (name.empty() || name[0] == '\\' || name[0] == '/')
    return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = name.find_first_of("\\/", start);
    if (name.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") == 0)
      return false;
    if (end == std::string::npos)
      return true;
    start = end + 1;
  }
}

void check(bool holds) {
  if (!holds)
    std::abort();
}

std::uint16_t open_and_read(const char* name) {
  std::uint16_t handle = 0;
  const std::uint16_t error = open_read(name, handle);
  if (error != error_none)
    return error;
  std::uint8_t buffer[64];
  std::uint16_t done = 0;
  check(pc::dos::read(handle, buffer, done) == error_none);
  check(close(handle) == error_none);
  return error_none;
}

const std::uint8_t byte = 'x';

void make_new(const std::string& name, std::uint16_t attributes) {
  std::uint16_t handle = 0;
  if (create_new(name.c_str(), attributes, handle) != error_none)
    return;
  std::uint16_t done = 0;
  check(pc::dos::write(handle, {&byte, 1}, done) == error_none && done == 1);
  check(close(handle) == error_none);
  check(file_exists(toggled(name).c_str()));
  check(create_new(toggled(name).c_str(), attributes, handle) == error_file_exists);
}

void replace(const std::string& name, std::uint16_t attributes, bool commit) {
  const std::set<std::string> before = tree();
  std::uint16_t handle = 0;
  if (create_replacement(name.c_str(), attributes, handle) != error_none) {
    check(tree() == before);
    return;
  }
  std::uint16_t done = 0;
  check(pc::dos::write(handle, {&byte, 1}, done) == error_none && done == 1);
  if (!commit) {
    check(abandon_replacement(handle) == error_none);
    check(tree() == before);
    return;
  }
  if (commit_replacement(handle) != error_none) {
    check(tree() == before);
    return;
  }
  check(file_exists(toggled(name).c_str()));
  const std::set<std::string> after = tree();
  std::size_t added = 0;
  for (const std::string& entry : after)
    added += before.count(entry) == 0 ? 1 : 0;
  check(added <= 1 && after.size() == before.size() + added);
}

}  // namespace

// Each operation: a byte that says which (low three bits) and with what
// attributes (high bits), a length byte, and that many bytes of name.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  root = fuzz_support::scratch_directory("dos_names_fuzz");
  build_tree();
  // The tree is the current directory only while an input runs, so that the
  // fuzzer's own relative paths keep their meaning.
  const fs::path previous = fs::current_path();
  fs::current_path(root);
  reset();
  for (std::size_t i = 0; i + 2 <= size;) {
    const std::uint8_t operation = data[i];
    std::size_t length = data[i + 1];
    i += 2;
    if (length > size - i)
      length = size - i;
    std::string name(reinterpret_cast<const char*>(data + i), length);
    i += length;
    name.resize(std::strlen(name.c_str()));  // a DOS name ends at its zero byte
    const auto attributes = static_cast<std::uint16_t>(operation >> 3);
    switch (operation & 7) {
      case 0:
        check(file_exists(name.c_str()) == file_exists(toggled(name).c_str()));
        break;
      case 1:
        check(open_and_read(name.c_str()) == open_and_read(toggled(name).c_str()));
        break;
      case 2:
        if (confined(name))
          make_new(name, attributes);
        break;
      case 3:
        if (confined(name))
          delete_file(name.c_str());
        break;
      case 4:
        if (confined(name))
          set_attributes(name.c_str(), attributes);
        break;
      case 5:
      case 6:
        if (confined(name))
          replace(name, attributes, (operation & 7) == 5);
        break;
      default:
        break;
    }
  }
  reset();
  fs::current_path(previous);
  return 0;
}
