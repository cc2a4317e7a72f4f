#pragma once

#include <QString>
#include <vector>

class QWidget;

namespace orbel::gallery {

// A text that does not fit the widget that shows it.
struct LayoutFault {
  QString widget;  // object name, or class name when it has none
  QString text;
  QString problem;
};

// Looks at every visible label and button under `root` (itself included): a single-line text
// wider than its widget, a wrapped text taller than its widget, or a button narrower than its
// size hint. Also reports a root that cannot shrink to the size it was given.
std::vector<LayoutFault> findLayoutFaults(QWidget* root);

}  // namespace orbel::gallery
