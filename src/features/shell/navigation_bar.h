#pragma once

#include <QWidget>
#include <vector>

#include "core/ui/app_icons.h"

class QButtonGroup;
class QBoxLayout;
class QToolButton;

namespace orbel {

// The shell's four destinations, as a rail on the left of a wide window or a bar along the
// bottom of a narrow one. The rail shows its labels beside the icons when extended, and only
// icons (with tooltips) otherwise; the bottom bar shows each label under its icon.
class NavigationBar : public QWidget {
  Q_OBJECT
 public:
  enum class Kind { rail, bottom };
  struct Destination {
    QString name;  // for object names: "home", "device", ...
    AppIcon icon;
  };

  NavigationBar(Kind kind, std::vector<Destination> destinations, QWidget* parent = nullptr);

  void setLabels(const QStringList& labels);
  void setExtended(bool extended);
  bool isExtended() const { return extended_; }
  void setCurrent(int index);
  int current() const;
  QToolButton* button(int index) const { return buttons_.at(index); }
  // The rail carries the connection indicator below its destinations.
  void setTrailing(QWidget* widget);

 Q_SIGNALS:
  void selected(int index);

 private:
  void applyStyle();

  Kind kind_;
  bool extended_ = false;
  QBoxLayout* layout_;
  QButtonGroup* group_;
  std::vector<QToolButton*> buttons_;
  QStringList labels_;
};

}  // namespace orbel
