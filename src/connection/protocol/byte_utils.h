#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>

namespace orbel {

// Little-endian readers over device payloads. Offsets count from the start of the given bytes;
// a read past the end throws std::out_of_range, which callers treat as a failed decode.
std::uint16_t getUint16LE(QByteArrayView bytes, qsizetype offset);
std::uint32_t getUint32LE(QByteArrayView bytes, qsizetype offset);
std::uint8_t getUint8(QByteArrayView bytes, qsizetype offset);
// `length` characters, each byte taken as one character code (Latin-1); zero bytes stay.
QString getUtf8(QByteArrayView bytes, qsizetype offset, qsizetype length);

// Each byte as two upper-case hexadecimal digits, separated by single spaces ("FF AA 06").
QString toHex(QByteArrayView bytes);

// An appendable byte list for building payloads.
class LittleEndianWriter {
 public:
  LittleEndianWriter& addUint8(std::uint8_t value);
  LittleEndianWriter& addUint16LE(std::uint16_t value);
  LittleEndianWriter& addUint32LE(std::uint32_t value);
  LittleEndianWriter& addAll(QByteArrayView bytes);

  const QByteArray& bytes() const { return bytes_; }
  QByteArray takeBytes() { return std::move(bytes_); }

 private:
  QByteArray bytes_;
};

}  // namespace orbel
