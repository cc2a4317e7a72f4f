#pragma once

#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

#include "core/ui/app_dialog.h"
#include "design/model/image_element.h"

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QPushButton;
class QSlider;

namespace orbel {

class ImageEditorPreview;
class SettingsCubit;

// Prepares a placed picture for engraving on a working copy: effect, brightness, mirror, quarter
// turns, inversion, crop, trimming a white border, or a reset, with a preview of exactly the
// levels that will be engraved. Completes with the edited copy, or nothing when cancelled.
class ImageEditorDialog : public AppDialog {
  Q_OBJECT
 public:
  // Asks before a reset; a message box unless replaced (tests answer it themselves).
  using ConfirmReset = std::function<bool(QWidget* parent)>;

  ImageEditorDialog(SettingsCubit& settings, std::shared_ptr<const ImageElement> element,
                    QWidget* parent = nullptr, ConfirmReset confirmReset = {});
  ~ImageEditorDialog() override;

  static QCoro::Task<std::shared_ptr<const ImageElement>> ask(SettingsCubit& settings,
                                                              std::shared_ptr<const ImageElement> element,
                                                              QWidget* parent);

  const std::shared_ptr<const ImageElement>& working() const { return working_; }
  std::shared_ptr<const ImageElement> result() const { return accepted_ ? working_ : nullptr; }
  ImageEditorPreview& preview() const { return *preview_; }

  void accept() override;

 protected:
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* buildBody();
  void retranslate();
  void change(std::shared_ptr<const ImageElement> next);
  void refreshControls();
  void refreshPreview();
  QCoro::Task<void> openCrop();
  bool askReset();

  SettingsCubit& settings_;
  std::shared_ptr<const ImageElement> working_;
  bool accepted_ = false;
  bool cropOpen_ = false;
  ConfirmReset confirmReset_;
  ImageEditorPreview* preview_;
  QLabel* source_ = nullptr;
  QLabel* picture_ = nullptr;
  QLabel* busy_ = nullptr;
  QLabel* effectLabel_ = nullptr;
  QButtonGroup* effects_ = nullptr;
  QPushButton* grayscale_ = nullptr;
  QPushButton* dither_ = nullptr;
  QPushButton* binarize_ = nullptr;
  QLabel* brightnessLabel_ = nullptr;
  QSlider* brightness_ = nullptr;
  QLabel* brightnessValue_ = nullptr;
  QPushButton* mirror_ = nullptr;
  QPushButton* rotate_ = nullptr;
  QPushButton* invert_ = nullptr;
  QPushButton* crop_ = nullptr;
  QPushButton* trim_ = nullptr;
  QPushButton* reset_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace orbel
