#pragma once

#include <QByteArray>
#include <QString>

namespace orbel::test {

// Small drawings for the import tests: a line of the given size with its lower-left corner at
// (10, 20), optionally followed by entities the reader passes over.
inline QByteArray dxfLine(double width, double height, int unsupportedTexts = 0) {
  QByteArray out = "0\nSECTION\n2\nENTITIES\n";
  if (width > 0 || height > 0) {
    out += "0\nLINE\n8\n0\n10\n10\n20\n20\n11\n" + QByteArray::number(10 + width) + "\n21\n" +
           QByteArray::number(20 + height) + "\n62\n1\n";
  }
  for (int i = 0; i < unsupportedTexts; ++i) out += "0\nTEXT\n8\n0\n10\n0\n20\n0\n1\nhello\n";
  out += "0\nENDSEC\n0\nEOF\n";
  return out;
}

}  // namespace orbel::test
