/*
 * Builds shapefile and dBase bytes in memory for reader tests. The record-content helpers produce
 * the bytes of one geometry. shpFile wraps a list of those contents in big-endian record headers
 * behind a 100-byte main header, and dbfFile writes a matching attribute table. Record and file
 * lengths are computed from the strings actually built, so a test can overwrite single bytes at
 * known offsets to make one header or record invalid. Every bounding box written is zero.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// Writes small shapefiles byte by byte so reader tests control every header field.
namespace terralux::geo::testing {

// Appends the four bytes of value least significant first; shapefile record contents and the
// header's version and type fields use this order.
inline void putLE32(std::string& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<char>((value >> shift) & 0xff));
}
// Most significant byte first, the order the file code, file length and record headers use.
inline void putBE32(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<char>((value >> shift) & 0xff));
}
// memcpy takes the IEEE-754 bit pattern without aliasing the double, and shifting the integer
// writes it little-endian whatever the host's byte order.
inline void putDouble(std::string& out, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  for (int shift = 0; shift < 64; shift += 8)
    out.push_back(static_cast<char>((bits >> shift) & 0xff));
}

using XY = std::pair<double, double>;

//! Record content of a polyline/polygon (type 3, 5, 13, 15…); Z values appended when `zs` is given.
inline std::string multiPartContent(uint32_t type, const std::vector<std::vector<XY>>& parts,
                                    const std::vector<double>* zs = nullptr) {
  // Layout: type at offset 0, bounding box at 4–35, part count at 36–39, point count at 40–43, one
  // start index per part from 44, then x/y pairs. One five-point ring gives 4+32+4+4+4+80 = 128
  // bytes.
  std::string out;
  putLE32(out, type);
  for (int corner = 0; corner < 4; ++corner) putDouble(out, 0);
  uint32_t points = 0;
  for (const auto& part : parts) points += static_cast<uint32_t>(part.size());
  putLE32(out, static_cast<uint32_t>(parts.size()));
  putLE32(out, points);
  // Each part's start is the number of points in the parts before it, so two five-point rings get
  // starts 0 and 5.
  uint32_t start = 0;
  for (const auto& part : parts) {
    putLE32(out, start);
    start += static_cast<uint32_t>(part.size());
  }
  for (const auto& part : parts) {
    for (auto [x, y] : part) {
      putDouble(out, x);
      putDouble(out, y);
    }
  }
  // The Z block is a zero range followed by one value per entry of zs, so the caller keeps zs as
  // long as the point count.
  if (zs) {
    putDouble(out, 0);
    putDouble(out, 0);
    for (double z : *zs) putDouble(out, z);
  }
  return out;
}

inline std::string pointContent(double x, double y) {
  std::string out;
  putLE32(out, 1);
  putDouble(out, x);
  putDouble(out, y);
  return out;
}

inline std::string multiPointContent(const std::vector<XY>& points) {
  std::string out;
  putLE32(out, 8);
  for (int corner = 0; corner < 4; ++corner) putDouble(out, 0);
  putLE32(out, static_cast<uint32_t>(points.size()));
  for (auto [x, y] : points) {
    putDouble(out, x);
    putDouble(out, y);
  }
  return out;
}

inline std::string nullContent() {
  std::string out;
  putLE32(out, 0);
  return out;
}

//! A .shp of the given header type holding the given record contents.
inline std::string shpFile(uint32_t type, const std::vector<std::string>& contents) {
  std::string records;
  // Record numbers start at 1. Content length is counted in 16-bit words, so a 128-byte content is
  // written as 64.
  uint32_t number = 1;
  for (const auto& content : contents) {
    putBE32(records, number++);
    putBE32(records, static_cast<uint32_t>(content.size() / 2));
    records += content;
  }
  std::string out;
  putBE32(out, 9994);
  for (int unused = 0; unused < 5; ++unused) putBE32(out, 0);
  // The file length in 16-bit words includes the 100-byte header. One 128-byte record plus its
  // 8-byte header gives (100+136)/2 = 118.
  putBE32(out, static_cast<uint32_t>((100 + records.size()) / 2));
  putLE32(out, 1000);
  putLE32(out, type);
  // The eight doubles are the bounding ranges, all zero, which brings the header to exactly 100
  // bytes.
  for (int value = 0; value < 8; ++value) putDouble(out, 0);
  return out + records;
}

// One table column: name is cut to 10 characters, type is the single dBase type letter, and length
// is the column width in bytes.
struct DbfField {
  std::string name;
  char type;
  uint8_t length;
};

//! A .dbf with the given fields and rows of raw (already padded or not) values.
inline std::string dbfFile(const std::vector<DbfField>& fields,
                           const std::vector<std::vector<std::string>>& rows) {
  // Starts at 1 to count the deletion-flag byte that leads each row.
  uint16_t recordLength = 1;
  for (const auto& field : fields) recordLength += field.length;
  // A 32-byte main header, plus one 32-byte descriptor per field, plus the terminator byte; one
  // field gives 65.
  const uint16_t headerLength = static_cast<uint16_t>(32 * (fields.size() + 1) + 1);
  std::string out;
  out.push_back(3);
  out += std::string(3, '\0');
  // The row count sits at bytes 4–7, where tests patch it.
  putLE32(out, static_cast<uint32_t>(rows.size()));
  out.push_back(static_cast<char>(headerLength & 0xff));
  out.push_back(static_cast<char>(headerLength >> 8));
  out.push_back(static_cast<char>(recordLength & 0xff));
  out.push_back(static_cast<char>(recordLength >> 8));
  out += std::string(20, '\0');
  for (const auto& field : fields) {
    // Each descriptor is 32 bytes: an 11-byte NUL-padded name, the type, four zeros, the width and
    // fifteen zeros.
    std::string descriptor = field.name.substr(0, 10);
    descriptor.resize(11, '\0');
    descriptor.push_back(field.type);
    descriptor += std::string(4, '\0');
    descriptor.push_back(static_cast<char>(field.length));
    descriptor += std::string(15, '\0');
    out += descriptor;
  }
  out.push_back('\r');
  for (const auto& row : rows) {
    out.push_back(' ');
    for (size_t field_idx = 0; field_idx < fields.size(); ++field_idx) {
      // Missing values become all spaces and longer values are truncated, so every row is exactly
      // recordLength bytes.
      std::string value = field_idx < row.size() ? row[field_idx] : "";
      value.resize(fields[field_idx].length, ' ');
      out += value;
    }
  }
  // End-of-file marker after the last row.
  out.push_back('\x1a');
  return out;
}

//! SIRGAS 2000 / UTM zone 23S as an ESRI-style .prj.
inline const char* kUtm23SPrj =
    R"(PROJCS["SIRGAS_2000_UTM_Zone_23S",GEOGCS["GCS_SIRGAS_2000",DATUM["D_SIRGAS_2000",SPHEROID["GRS_1980",6378137.0,298.257222101]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],PARAMETER["False_Easting",500000.0],PARAMETER["False_Northing",10000000.0],PARAMETER["Central_Meridian",-45.0],PARAMETER["Scale_Factor",0.9996],PARAMETER["Latitude_Of_Origin",0.0],UNIT["Meter",1.0]])";

}  // namespace terralux::geo::testing
