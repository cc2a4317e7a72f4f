#pragma once

#include <QAbstractButton>

#include "features/device/connection_phase.h"
#include "features/shell/shell_rules.h"

class QVariantAnimation;

namespace orbel {

// The round link icon on the navigation rail, tinted by the connection phase, with a spinner
// around it while connecting. Its tooltip names the phase; a click opens the device page.
class ConnectionIndicator : public QAbstractButton {
  Q_OBJECT
 public:
  explicit ConnectionIndicator(QWidget* parent = nullptr);

  void setPhase(ConnectionPhase phase);
  ConnectionPhase phase() const { return phase_; }
  IndicatorTint tint() const { return indicatorTintFor(phase_); }
  bool spinning() const;

  QSize sizeHint() const override { return {48, 48}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void retranslate();
  QColor tintColor() const;

  ConnectionPhase phase_ = ConnectionPhase::idle;
  QVariantAnimation* spinner_;
  qreal spinAngle_ = 0;
};

}  // namespace orbel
