#pragma once

#include <QLabel>

namespace orbel {

// One line of plain text that ends in "…" when its space is too short, with the whole text as
// its tool tip: for names in panels the user can narrow.
class ElidedLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ElidedLabel(QWidget* parent = nullptr);

  void setFullText(const QString& text);
  const QString& fullText() const { return full_; }

  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void elide();

  QString full_;
};

}  // namespace orbel
