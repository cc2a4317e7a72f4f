#pragma once

namespace orbel {

// A page that wants the back action before the shell takes it (the home page closes its group
// drawer or floating tool rail first).
class BackHandler {
 public:
  virtual ~BackHandler() = default;
  // True when the page consumed the back action.
  virtual bool handleBack() = 0;
};

}  // namespace orbel
