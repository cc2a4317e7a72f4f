#pragma once

#include <QFrame>
#include <chrono>
#include <memory>

class QLabel;

namespace orbel {

class OneShotTimer;

// A short notice at the bottom centre of a window, above its content, that closes by itself.
// A new notice replaces the one on show. One per window: screens reach it through of().
class NoticeBar : public QFrame {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kDefaultDuration{4000};

  explicit NoticeBar(QWidget* host);
  ~NoticeBar() override;

  // The notice bar nearest up the widget's parents, or one made on its window.
  static NoticeBar& of(QWidget* widget);

  void showNotice(const QString& text, std::chrono::milliseconds duration = kDefaultDuration);
  void dismiss();
  bool isShowing() const { return isVisible(); }
  QString text() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place();

  QWidget* host_;
  QLabel* label_;
  std::unique_ptr<OneShotTimer> timer_;
};

}  // namespace orbel
