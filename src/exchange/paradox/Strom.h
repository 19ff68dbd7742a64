#pragma once

// The pipe between kestrova-pxread and the program. After the four bytes "KPX1" come frames
// of one type byte, a 32-bit payload length and the payload; all numbers little-endian.
//
//   'K' head: u32 records in the header, u16 code page, u16 field count, then per field
//       u8 FieldType, u16 width, u16 name length, name (UTF-8)
//   'H' note for the user (UTF-8)
//   'Z' rows: per row u32 record number, then per field u8 0 (empty) or 1 and the value:
//       text and memo u32 length + UTF-8, date i64 Julian day, money and number f64,
//       whole number i64, logical u8
//   'E' end: u32 rows sent
//   'F' failure: German message (UTF-8); the helper then exits with 1
//
// Other exit codes: 2 wrong call (with an 'F' frame), 3 the reader has gone, and without a
// frame exitRechenzeit and exitSpeicher when the helper ran into its own limits
// (HelferGrenzen.h).
//
// Rows are packed many to a frame, so a million rows cost few reads and no text formatting.

#include <cstdint>

namespace exchange::pxstrom {

inline constexpr char kennung[4] = {'K', 'P', 'X', '1'};
inline constexpr char kopf = 'K';
inline constexpr char hinweis = 'H';
inline constexpr char zeilen = 'Z';
inline constexpr char ende = 'E';
inline constexpr char fehler = 'F';

/// The helper used up its CPU time.
inline constexpr int exitRechenzeit = 4;
/// The helper could not get the memory it asked for.
inline constexpr int exitSpeicher = 5;

/// Header of a frame: type byte and payload length.
inline constexpr int rahmenKopf = 5;
/// A frame of rows is closed once it holds this much; one memo may make it longer.
inline constexpr std::uint32_t zeilenRahmenZiel = 64 * 1024;
/// No frame is larger; anything more is a damaged stream, not a reason to allocate.
inline constexpr std::uint32_t rahmenHoechstens = 256u * 1024 * 1024;

} // namespace exchange::pxstrom
