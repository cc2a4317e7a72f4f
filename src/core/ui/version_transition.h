#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace orbel {

// The move from one version to the next, as the firmware and update screens show it: the new
// version in the primary colour and semi-bold, a small upward arrow, then the current version.
class VersionTransition : public QWidget {
  Q_OBJECT
 public:
  VersionTransition(const QString& newVersion, const QString& currentVersion, QWidget* parent = nullptr);

  // Replaces both lines (a language change, or a newer state).
  void setTexts(const QString& newVersion, const QString& currentVersion);

  QLabel* newVersionLabel() const { return newVersion_; }
  QLabel* arrowLabel() const { return arrow_; }
  QLabel* currentVersionLabel() const { return currentVersion_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void applyColours();

  QLabel* newVersion_;
  QLabel* arrow_;
  QLabel* currentVersion_;
};

}  // namespace orbel
