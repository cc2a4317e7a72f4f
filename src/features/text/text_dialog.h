#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "core/async/one_shot_timer.h"
#include "core/ui/app_dialog.h"
#include "design/font/font_family.h"
#include "design/model/text_element.h"

class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace orbel {

class FontPreview;
class FontService;
class FontTileDelegate;
class OutlinePreview;
class SettingsCubit;

// Creates a text element or edits one: the text, a font from the installed families (each shown
// with the user's own text drawn in it), its style, the height, line and letter spacing and the
// mode, with a live preview of the outlines that will be engraved. On OK the choices become the
// defaults of the next text.
class TextDialog : public AppDialog {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kPreviewDelay{220};
  static constexpr std::chrono::milliseconds kTileDelay{140};

  struct Context {
    SettingsCubit& settings;
    FontService& fonts;
    FontPreview& previews;
    QWidget* parent = nullptr;
  };
  struct Result {
    std::shared_ptr<const TextElement> element;
    bool fill = false;
  };

  TextDialog(Context context, std::shared_ptr<const TextElement> existing = {}, bool fill = false);
  ~TextDialog() override;

  // Opens the dialog and completes with the element and the fill choice, or nothing when cancelled.
  static QCoro::Task<std::optional<Result>> ask(Context context,
                                                std::shared_ptr<const TextElement> existing = {},
                                                bool fill = false);

  const std::optional<Result>& result() const { return result_; }
  // The outlines the preview shows ("preview" element); null before the first build.
  const std::shared_ptr<const TextElement>& previewElement() const { return preview_; }
  bool isTwoPane() const { return twoPane_; }

  void accept() override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QWidget* buildBody();
  void retranslate();
  void loadFonts();
  void applyFamilies(std::vector<FontFamily> families);
  void refilter();
  void selectFamily(int family, int style);
  void refillStyles();
  void schedulePreview();
  void rebuildPreview();
  void applyLayout();
  void sizeTiles();
  void refreshSample();
  const std::vector<Polyline>* tileSample(int family);
  void bakePendingTiles();
  QString selectedPath() const;
  TextElement::BuildArgs currentArgs(const QString& id) const;

  Context context_;
  std::shared_ptr<const TextElement> existing_;
  std::optional<Result> result_;
  std::shared_ptr<const TextElement> preview_;
  std::vector<FontFamily> families_;
  std::vector<int> shown_;
  bool loading_ = true;
  bool twoPane_ = false;
  bool scrolledOnce_ = false;
  int family_ = -1;
  int style_ = 0;
  QString sample_;
  std::map<QString, std::vector<Polyline>> tiles_;
  std::set<QString> pendingTiles_;
  std::unique_ptr<OneShotTimer> previewTimer_;
  std::unique_ptr<OneShotTimer> tileTimer_;

  QBoxLayout* panes_ = nullptr;
  QBoxLayout* searchRow_ = nullptr;
  QBoxLayout* settingsLayout_ = nullptr;
  QWidget* styleBox_ = nullptr;
  QWidget* leftPane_ = nullptr;
  QWidget* rightPane_ = nullptr;
  QLabel* contentLabel_ = nullptr;
  QPlainTextEdit* content_ = nullptr;
  OutlinePreview* previewView_ = nullptr;
  QToolButton* moreToggle_ = nullptr;
  QWidget* settingsBox_ = nullptr;
  QLabel* heightLabel_ = nullptr;
  QLineEdit* height_ = nullptr;
  QLabel* modeLabel_ = nullptr;
  QComboBox* mode_ = nullptr;
  QLabel* lineSpacingLabel_ = nullptr;
  QLineEdit* lineSpacing_ = nullptr;
  QLabel* charSpacingLabel_ = nullptr;
  QLineEdit* charSpacing_ = nullptr;
  QLabel* styleLabel_ = nullptr;
  QComboBox* styleChoice_ = nullptr;
  QLineEdit* search_ = nullptr;
  QLabel* fontStatus_ = nullptr;
  QListWidget* list_ = nullptr;
  FontTileDelegate* delegate_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace orbel
