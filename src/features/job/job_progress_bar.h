#pragma once

#include <QColor>
#include <QWidget>

namespace orbel {

// The 8-pixel bar of the job cards: a value and, lighter behind it, a second value (the lines
// sent but not yet answered), or an indeterminate stripe while the total is unknown.
class JobProgressBar : public QWidget {
  Q_OBJECT
 public:
  explicit JobProgressBar(QWidget* parent = nullptr);

  // Fractions, clamped to 0 … 1.
  void setValues(double value, double buffered);
  void setIndeterminate(bool indeterminate);
  void setColor(const QColor& color);

  double value() const { return value_; }
  double buffered() const { return buffered_; }
  bool indeterminate() const { return indeterminate_; }

  QSize sizeHint() const override { return {160, 8}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double value_ = 0;
  double buffered_ = 0;
  bool indeterminate_ = false;
  QColor color_;
};

}  // namespace orbel
