#pragma once

#include <QDialog>
#include <QSize>
#include <QString>
#include <functional>

#include "core/state/cubit.h"

class QBoxLayout;
class QDialogButtonBox;
class QLabel;
class QToolButton;

namespace orbel {

class SettingsCubit;

// The frame of the large editing dialogs: a title row (title, an optional element beside it, a
// maximise/restore toggle and a close button), the body, and the action buttons. Its content
// takes a share of the main window (contentSize) between a minimum and a maximum. Maximising is
// one shared setting, so every large dialog opens maximised once the user has maximised one;
// only a change of that setting resizes the frame.
class AppDialog : public QDialog {
  Q_OBJECT
 public:
  // The title is asked for again when the language changes.
  using TitleText = std::function<QString()>;
  AppDialog(SettingsCubit& settings, TitleText title, QWidget* body, QSize minContent, QSize maxContent,
            QWidget* parent = nullptr);
  ~AppDialog() override;

  // Shown right after the title.
  void setTitleTrailing(QWidget* widget);
  QDialogButtonBox* buttons() const { return buttons_; }

  // (window − 72, window − 192) × (0.95 maximised, else 0.8), each side clamped to [min, max]
  // and never beyond the window less its margins.
  static QSize contentSize(QSize window, bool maximized, QSize minContent, QSize maxContent);
  QSize currentContentSize() const;

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void applyMaximized(bool maximized);
  void retranslate();
  QSize windowSize() const;

  SettingsCubit& settings_;
  ListenerHandle listener_;
  bool maximized_;
  QSize minContent_;
  QSize maxContent_;
  QWidget* body_;
  TitleText titleText_;
  QBoxLayout* titleRow_;
  QLabel* title_;
  QToolButton* maximize_;
  QToolButton* close_;
  QDialogButtonBox* buttons_;
};

}  // namespace orbel
