#pragma once

#include "core/state/cubit.h"

namespace orbel {

// A counter with listeners: screens rebuild when it moves (the undo buttons on history changes,
// the canvas on imports).
class Revision : public Cubit<int> {
 public:
  Revision() : Cubit<int>(0) {}
  void increment() { emit(state() + 1); }
  int value() const { return state(); }
};

}  // namespace orbel
