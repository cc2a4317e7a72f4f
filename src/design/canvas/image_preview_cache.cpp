/*
 * Keeps one slot per image element id, holding the last stored preview and its key plus the key
 * being built. refresh starts a QtConcurrent build per changed key. The watcher's finished signal
 * calls store, which keeps the result only if the slot still awaits that same key. preview returns
 * the stored image even while a newer build runs. Slots of vanished elements are erased only after
 * their builds finish, and the destructor waits in the same way.
 */
#include "design/canvas/image_preview_cache.h"

#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "design/image/image_preview_builder.h"

namespace orbel {

ImagePreviewCache::ImagePreviewCache(std::function<void()> onReady) : onReady_(std::move(onReady)) {}

ImagePreviewCache::~ImagePreviewCache() {
  // Builds still running finish into watchers nobody reads; wait so none outlives its slot.
  for (auto& [id, slot] : slots_) {
    if (slot.watcher) {
      // Disconnecting first keeps a finishing build from calling store on a cache being destroyed.
      slot.watcher->disconnect();
      slot.watcher->waitForFinished();
    }
  }
}

int ImagePreviewCache::quantisedSide(double outputMm, double elementScale, double pixelsPerMm,
                                     int sourceSide) {
  // Example: 50 mm at element scale 1 and 8 px/mm gives 400. With a 1000 px source, 400 / 16 × 16
  // + 8 = 408. Results lie in 8..4104.
  const double raw = std::abs(outputMm * elementScale * pixelsPerMm);
  // A non-finite product (NaN or infinity) falls back to 1 pixel.
  const double r = std::isfinite(raw) ? std::round(raw) : 1;
  int side = static_cast<int>(std::clamp(r, 1.0, static_cast<double>(kMaxSide)));
  // The outer max keeps the side at least 1 even when sourceSide is zero or negative.
  side = std::max(1, std::min(side, sourceSide));
  return side / 16 * 16 + 8;
}

QSize ImagePreviewCache::quantisedSize(const ImageElement& image, double pixelsPerMm) {
  return {quantisedSide(image.outputWidth(), image.scaleX(), pixelsPerMm, image.srcW()),
          quantisedSide(image.outputHeight(), image.scaleY(), pixelsPerMm, image.srcH())};
}

QString ImagePreviewCache::keyOf(const ImageElement& image, double pixelsPerMm) {
  const QSize size = quantisedSize(image, pixelsPerMm);
  const auto& crop = image.crop();
  return QStringLiteral("%1|%2|%3|%4|%5|%6|%7x%8")
      .arg(static_cast<int>(image.algorithm()))
      .arg(image.brightness())
      .arg(image.mirrorH())
      .arg(image.rotate90())
      .arg(image.invert())
      .arg(crop ? QStringLiteral("%1,%2,%3,%4")
                      .arg(crop->left)
                      .arg(crop->top)
                      .arg(crop->right)
                      .arg(crop->bottom)
                : QStringLiteral("-"))
      .arg(size.width())
      .arg(size.height());
}

void ImagePreviewCache::refresh(const DesignDocument& doc, double pixelsPerMm) {
  std::unordered_set<QString> present;
  for (const ElementPtr& e : doc.elements()) {
    const ImageElement* image = e->as<ImageElement>();
    if (!image) continue;
    present.insert(e->id());
    const QString key = keyOf(*image, pixelsPerMm);
    Slot& slot = slots_[e->id()];
    // Nothing starts when the key is already stored with an image or is already being built, so
    // repeated refreshes do not restart builds.
    if ((slot.key == key && !slot.image.isNull()) || slot.buildingKey == key) continue;
    const QSize size = quantisedSize(*image, pixelsPerMm);
    // Source and adjustments are captured by value, so the worker never reads the element.
    const QImage source = image->image();
    const ImageAdjustments adjustments = image->adjustments();
    // Named before it is handed to the worker (see the coroutine notes in ENGINEERING.md).
    auto build = [source, adjustments, size] {
      return ImagePreviewBuilder::toGrayImage(
          ImagePreviewBuilder::processAt(source, adjustments, size.width(), size.height()));
    };
    slot.buildingKey = key;
    // Disconnecting the previous watcher means its finished signal no longer reaches store, so
    // only the newest build can land.
    if (slot.watcher) slot.watcher->disconnect();
    slot.watcher = std::make_unique<QFutureWatcher<QImage>>();
    const QString id = e->id();
    // context_ as receiver ties the connection to this cache's lifetime.
    QObject::connect(slot.watcher.get(), &QFutureWatcher<QImage>::finished, &context_,
                     [this, id, key] { store(id, key); });
    slot.watcher->setFuture(QtConcurrent::run(build));
  }
  // Slots of elements no longer in the document are removed, after waiting for any running build.
  std::erase_if(slots_, [&](auto& item) {
    if (present.count(item.first)) return false;
    if (item.second.watcher) {
      item.second.watcher->disconnect();
      item.second.watcher->waitForFinished();
    }
    return true;
  });
}

void ImagePreviewCache::store(const QString& id, const QString& key) {
  auto it = slots_.find(id);
  // A finished build whose key was superseded by a newer refresh, or whose slot is gone, is
  // ignored.
  if (it == slots_.end() || it->second.buildingKey != key || !it->second.watcher) return;
  Slot& slot = it->second;
  slot.image = slot.watcher->result();
  slot.key = key;
  slot.buildingKey.clear();
  // The revision rises with every stored preview, letting painters notice that new pictures exist.
  ++revision_;
  if (onReady_) onReady_();
}

const QImage* ImagePreviewCache::preview(const QString& id) const {
  auto it = slots_.find(id);
  if (it == slots_.end() || it->second.image.isNull()) return nullptr;
  return &it->second.image;
}

bool ImagePreviewCache::busy() const {
  return std::any_of(slots_.begin(), slots_.end(),
                     [](const auto& item) { return !item.second.buildingKey.isEmpty(); });
}

void ImagePreviewCache::waitForBuilds() {
  // Builds are all awaited first and stored afterwards, collected by id and the key that was being
  // built.
  std::vector<std::pair<QString, QString>> done;
  for (auto& [id, slot] : slots_) {
    if (slot.buildingKey.isEmpty() || !slot.watcher) continue;
    slot.watcher->waitForFinished();
    done.emplace_back(id, slot.buildingKey);
  }
  for (const auto& [id, key] : done) store(id, key);
}

}  // namespace orbel
