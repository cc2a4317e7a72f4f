#pragma once

#include <QPushButton>

class QVariantAnimation;

namespace orbel {

// The About page's update button: its icon turns into a spinner while a check runs, and a dot
// in its corner says that an update is known.
class UpdateCheckButton : public QPushButton {
  Q_OBJECT
 public:
  explicit UpdateCheckButton(QWidget* parent = nullptr);

  void setChecking(bool checking);
  bool isChecking() const { return checking_; }
  void setBadge(bool badge);
  bool hasBadge() const { return badge_; }

 protected:
  // Room at the end for the dot, so it never covers the text.
  QSize sizeHint() const override { return QPushButton::sizeHint() + QSize(16, 0); }
  QSize minimumSizeHint() const override { return QPushButton::minimumSizeHint() + QSize(16, 0); }
  void paintEvent(QPaintEvent* event) override;

 private:
  void refreshIcon();

  bool checking_ = false;
  bool badge_ = false;
  qreal angle_ = 0;
  QVariantAnimation* spinner_;
};

}  // namespace orbel
