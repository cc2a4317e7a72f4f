/*
 * Turns file bytes into an ARGB picture, refusing empty input and pictures over 100,000,000
 * pixels. The size is checked twice: once from the header before decoding, and again on the
 * decoded image for readers whose header gave no size.
 */
#include "design/image/image_decoder.h"

#include <QBuffer>
#include <QImageReader>

#include "design/image/image_processor.h"

namespace orbel {

QImage ImageDecoder::decode(const QByteArray& bytes) {
  if (bytes.isEmpty()) throw ImageDecodeError(ImageDecodeFailure::empty, QStringLiteral("图片文件为空"));

  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // The format is judged from the bytes, not from any name, and auto-transform applies the
  // orientation stored in the file.
  reader.setDecideFormatFromContent(true);
  reader.setAutoTransform(true);
  // Process-wide in Qt; the same ceiling suits every picture this program decodes.
  QImageReader::setAllocationLimit(kAllocationLimitMb);

  // The header's size comes before any pixel memory; formats that cannot tell it in advance
  // are held by the allocation limit instead.
  const QSize declared = reader.size();
  if (declared.isValid()) {
    // The product is taken in 64 bits because 50000 × 50000 is 2.5·10⁹, beyond a 32-bit int.
    const qint64 pixels = qint64(declared.width()) * qint64(declared.height());
    if (declared.isEmpty()) throw ImageDecodeError(ImageDecodeFailure::empty, QStringLiteral("图片尺寸为 0"));
    // A 12000 × 9000 header gives 108,000,000 pixels, so this throws tooLarge with the declared
    // size attached.
    if (pixels > kMaxPixels)
      throw ImageDecodeError(ImageDecodeFailure::tooLarge,
                             QStringLiteral("图片过大: %1x%2 像素，超过 %3 像素上限")
                                 .arg(declared.width())
                                 .arg(declared.height())
                                 .arg(kMaxPixels),
                             declared);
  }

  QImage image;
  // A failed read and a null image both count as unreadable, with Qt's error text in the message.
  if (!reader.read(&image) || image.isNull())
    throw ImageDecodeError(ImageDecodeFailure::unreadable,
                           QStringLiteral("解码失败: %1").arg(reader.errorString()));
  if (qint64(image.width()) * qint64(image.height()) > kMaxPixels)
    throw ImageDecodeError(ImageDecodeFailure::tooLarge,
                           QStringLiteral("图片过大: %1x%2 像素，超过 %3 像素上限")
                               .arg(image.width())
                               .arg(image.height())
                               .arg(kMaxPixels),
                           image.size());
  // The caller always gets one of the two 32-bit forms the processor indexes by whole pixels.
  return ImageProcessor::directArgb(image);
}

}  // namespace orbel
