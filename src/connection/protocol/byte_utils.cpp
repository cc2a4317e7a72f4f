/*
 * Implements bounded little-endian reads and a writer that appends in the same byte order. Every
 * read first passes requireRange, so reading past the payload throws std::out_of_range instead of
 * touching memory beyond it.
 */
#include "connection/protocol/byte_utils.h"

#include <stdexcept>

namespace orbel {

namespace {
void requireRange(QByteArrayView bytes, qsizetype offset, qsizetype length) {
  // Comparing length against size - offset, once offset is known to lie within the bytes, avoids
  // the overflow that offset + length could cause.
  if (offset < 0 || length < 0 || offset > bytes.size() || length > bytes.size() - offset) {
    throw std::out_of_range("read past the end of the payload (offset " + std::to_string(offset) +
                            ", length " + std::to_string(length) + ", size " + std::to_string(bytes.size()) +
                            ")");
  }
}
// Going through uint8 keeps a negative char from sign-extending, and the uint32 result lets the
// 24-bit shift run without signed overflow.
std::uint32_t at(QByteArrayView bytes, qsizetype i) {
  return static_cast<std::uint8_t>(bytes[i]);
}
}  // namespace

std::uint8_t getUint8(QByteArrayView bytes, qsizetype offset) {
  requireRange(bytes, offset, 1);
  return static_cast<std::uint8_t>(bytes[offset]);
}

std::uint16_t getUint16LE(QByteArrayView bytes, qsizetype offset) {
  requireRange(bytes, offset, 2);
  // Bytes 34 12 at the offset give 0x1234.
  return static_cast<std::uint16_t>(at(bytes, offset) | (at(bytes, offset + 1) << 8));
}

std::uint32_t getUint32LE(QByteArrayView bytes, qsizetype offset) {
  requireRange(bytes, offset, 4);
  return at(bytes, offset) | (at(bytes, offset + 1) << 8) | (at(bytes, offset + 2) << 16) |
         (at(bytes, offset + 3) << 24);
}

QString getUtf8(QByteArrayView bytes, qsizetype offset, qsizetype length) {
  requireRange(bytes, offset, length);
  return QString::fromLatin1(bytes.sliced(offset, length));
}

QString toHex(QByteArrayView bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  QString text;
  if (bytes.isEmpty()) return text;
  // Two digits per byte plus one space between bytes: three bytes need 8 characters.
  text.reserve(bytes.size() * 3 - 1);
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    if (i > 0) text.append(QLatin1Char(' '));
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    text.append(QLatin1Char(kDigits[b >> 4]));
    text.append(QLatin1Char(kDigits[b & 0x0F]));
  }
  return text;
}

LittleEndianWriter& LittleEndianWriter::addUint8(std::uint8_t value) {
  bytes_.append(static_cast<char>(value));
  return *this;
}

LittleEndianWriter& LittleEndianWriter::addUint16LE(std::uint16_t value) {
  bytes_.append(static_cast<char>(value & 0xFF));
  bytes_.append(static_cast<char>((value >> 8) & 0xFF));
  return *this;
}

LittleEndianWriter& LittleEndianWriter::addUint32LE(std::uint32_t value) {
  // Low byte first: 0x12345678 appends 78 56 34 12.
  for (int shift = 0; shift < 32; shift += 8) bytes_.append(static_cast<char>((value >> shift) & 0xFF));
  return *this;
}

LittleEndianWriter& LittleEndianWriter::addAll(QByteArrayView bytes) {
  bytes_.append(bytes);
  return *this;
}

}  // namespace orbel
