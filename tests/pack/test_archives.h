// Archives the pack tests make for themselves: a zip written byte by byte, so
// that a test chooses each name's bytes, its UTF-8 mark, its encryption flag
// and where the file ends; an LHA of stored files; and any format libarchive
// writes (7z, tar).
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace pack_test {

struct File {
  std::string name;  // the bytes of the name, as stored
  std::string bytes;
  bool utf8_name = false;
  bool encrypted = false;  // the flag alone: the bytes stay as given
  bool deflated = false;
};

inline void put16(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

inline void put32(std::string& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

inline std::string raw_deflate(const std::string& bytes) {
  z_stream stream{};
  if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  std::string out(deflateBound(&stream, bytes.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// A zip archive of `files`, as DOS and later archivers wrote one.
inline std::string zip(const std::vector<File>& files) {
  std::string out;
  std::string directory;
  for (const File& file : files) {
    const std::string stored = file.deflated ? raw_deflate(file.bytes) : file.bytes;
    const auto crc =
        static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(file.bytes.data()),
                                         static_cast<uInt>(file.bytes.size())));
    const unsigned flags = (file.encrypted ? 0x0001 : 0) | (file.utf8_name ? 0x0800 : 0);
    const unsigned method = file.deflated ? 8 : 0;
    const auto offset = static_cast<std::uint32_t>(out.size());
    std::string common;
    put16(common, 20);  // version needed
    put16(common, flags);
    put16(common, method);
    put32(common, 0x21);  // 1980-01-01, 00:00
    put32(common, crc);
    put32(common, static_cast<std::uint32_t>(stored.size()));
    put32(common, static_cast<std::uint32_t>(file.bytes.size()));
    put16(common, static_cast<unsigned>(file.name.size()));
    put16(common, 0);  // extra field
    out += "PK\3\4" + common + file.name + stored;
    directory += "PK\1\2";
    put16(directory, 20);  // made by
    directory += common;
    put16(directory, 0);  // comment
    put16(directory, 0);  // disk
    put16(directory, 0);  // internal attributes
    put32(directory, 0);  // external attributes
    put32(directory, offset);
    directory += file.name;
  }
  const auto directory_offset = static_cast<std::uint32_t>(out.size());
  out += directory;
  out += "PK\5\6";
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<unsigned>(files.size()));
  put16(out, static_cast<unsigned>(files.size()));
  put32(out, static_cast<std::uint32_t>(directory.size()));
  put32(out, directory_offset);
  put16(out, 0);
  return out;
}

inline unsigned crc16(const std::string& bytes) {
  unsigned crc = 0;
  for (const char c : bytes) {
    crc ^= static_cast<unsigned char>(c);
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

// An LHA archive of stored (-lh0-) files with level 0 headers, as LHA 2.x
// wrote them under DOS.
inline std::string lha(const std::vector<File>& files) {
  std::string out;
  for (const File& file : files) {
    std::string header = "-lh0-";
    put32(header, static_cast<std::uint32_t>(file.bytes.size()));
    put32(header, static_cast<std::uint32_t>(file.bytes.size()));
    put32(header, 0x00210000);  // 1980-01-01, 00:00
    header += '\x20';           // archive attribute
    header += '\0';             // level 0
    header += static_cast<char>(file.name.size());
    header += file.name;
    put16(header, crc16(file.bytes));
    unsigned sum = 0;
    for (const char c : header)
      sum += static_cast<unsigned char>(c);
    out += static_cast<char>(header.size());
    out += static_cast<char>(sum & 0xFF);
    out += header + file.bytes;
  }
  return out + '\0';
}

// An archive in a format libarchive writes, e.g. ARCHIVE_FORMAT_7ZIP; names
// as UTF-8.
inline std::string written_by_libarchive(int format, const std::vector<File>& files) {
  archive* writer = archive_write_new();
  archive_write_set_format(writer, format);
  std::vector<char> buffer(1 << 20);
  std::size_t used = 0;
  archive_write_open_memory(writer, buffer.data(), buffer.size(), &used);
  for (const File& file : files) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname_utf8(entry, file.name.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(file.bytes.size()));
    archive_write_header(writer, entry);
    archive_write_data(writer, file.bytes.data(), file.bytes.size());
    archive_entry_free(entry);
  }
  archive_write_close(writer);
  archive_write_free(writer);
  return {buffer.data(), used};
}

// `body` with a SAUCE record after its EOF byte: character data, ANSI, 80
// columns, `flags` (bit 0: iCE colours).
inline std::string with_sauce(const std::string& body, const std::string& title,
                              const std::string& author, const std::string& group,
                              std::uint8_t flags = 0) {
  const auto field = [](std::string text, std::size_t size) {
    text.resize(size, ' ');
    return text;
  };
  std::string record =
      "SAUCE00" + field(title, 35) + field(author, 20) + field(group, 20) + "20270104";
  put32(record, static_cast<std::uint32_t>(body.size()));
  record += '\1';  // character data
  record += '\1';  // ANSI
  put16(record, 80);
  put16(record, 25);
  put16(record, 0);
  put16(record, 0);
  record += '\0';  // no comments
  record += static_cast<char>(flags);
  std::string font = "IBM VGA";
  font.resize(22, '\0');
  return body + '\x1a' + record + font;
}

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace pack_test
