#pragma once

#include "features/device/grbl_runtime_state.h"
#include "features/job/job_card.h"

namespace orbel {

class GrblRuntimeCubit;

// The card of a job stored in the device: one layout per phase (uploading, reconnecting,
// starting, working, done, saved, failed), with cancel, pause, resume, stop and dismiss.
// Renders what the runtime holds; keeps nothing of its own.
class OfflineJobCard : public JobCard {
  Q_OBJECT
 public:
  explicit OfflineJobCard(GrblRuntimeCubit& runtime, QWidget* parent = nullptr);

  void render(const GrblRuntimeState& state);

 private:
  void renderUploading(const GrblRuntimeState& state);
  void renderWorking(const GrblRuntimeState& state);
  void renderEnd(AppIcon icon, const QColor& color, const QString& title, const QStringList& notes,
                 const QStringList& hints);
  void cancelUpload(bool burning);
  void askStop();

  GrblRuntimeCubit& runtime_;
  bool asking_ = false;
};

}  // namespace orbel
