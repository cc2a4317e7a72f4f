/*
 * Tests Cubit<T> through a small counter holder whose setters build the next state with copyWith
 * and pass it to emit, returning whether the state changed. They check that equal states are
 * dropped, that listener handles unregister when destroyed and may outlive the holder, and that
 * listeners may emit, unregister others or destroy the holder while being notified.
 */
#include "core/state/cubit.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace orbel {
namespace {

struct CounterState {
  int value = 0;
  bool busy = false;
  bool operator==(const CounterState&) const = default;
  // An empty argument keeps the current field, so copyWith() returns an equal state.
  CounterState copyWith(std::optional<int> v = std::nullopt, std::optional<bool> b = std::nullopt) const {
    return {v.value_or(value), b.value_or(busy)};
  }
};

class CounterCubit : public Cubit<CounterState> {
 public:
  CounterCubit() : Cubit(CounterState{}) {}
  bool set(int v) { return emit(state().copyWith(v)); }
  bool setBusy(bool b) { return emit(state().copyWith(std::nullopt, b)); }
};

TEST(CubitTest, EqualValuesAreDroppedAndChangesNotified) {
  CounterCubit cubit;
  std::vector<int> seen;
  auto handle = cubit.listen([&](const CounterState& s) { seen.push_back(s.value); });
  EXPECT_TRUE(cubit.set(1));
  EXPECT_FALSE(cubit.set(1));
  EXPECT_TRUE(cubit.setBusy(true));
  EXPECT_FALSE(cubit.setBusy(true));
  // Two notifications, both showing value 1: one from set(1), one from setBusy(true); the repeats
  // produce none.
  EXPECT_EQ(seen, (std::vector<int>{1, 1}));
  EXPECT_EQ(cubit.state(), (CounterState{1, true}));
}

TEST(CubitTest, HandleUnregistersOnDestructionAndMayOutliveTheHolder) {
  ListenerHandle survivor;
  int calls = 0;
  {
    CounterCubit cubit;
    {
      auto handle = cubit.listen([&](const CounterState&) { ++calls; });
      cubit.set(1);
      EXPECT_EQ(cubit.listenerCount(), 1u);
    }
    // Leaving the inner scope destroyed the handle, which removed its listener.
    EXPECT_EQ(cubit.listenerCount(), 0u);
    cubit.set(2);
    survivor = cubit.listen([&](const CounterState&) { ++calls; });
  }
  survivor.reset();  // the holder is gone: nothing to unregister, nothing to crash
  // Only set(1) reached a listener: set(2) came after the first handle was gone, and the survivor
  // was added after the last change.
  EXPECT_EQ(calls, 1);
}

TEST(CubitTest, ListenersMayUnregisterOrEmitDuringNotification) {
  CounterCubit cubit;
  std::vector<std::string> log;
  ListenerHandle second;
  auto first = cubit.listen([&](const CounterState& s) {
    log.push_back("first " + std::to_string(s.value));
    // Emitting 2 here notifies every listener of 2 before the outer pass resumes, and the outer
    // pass then skips second for the older 1.
    if (s.value == 1) cubit.set(2);  // re-entrant change
    // second is unregistered before the pass reaches it, so it never hears 3.
    if (s.value == 3) second.reset();
  });
  second = cubit.listen([&](const CounterState& s) { log.push_back("second " + std::to_string(s.value)); });
  cubit.set(1);
  // Nobody is told the stale value 1 after the newer 2 was announced.
  EXPECT_EQ(log, (std::vector<std::string>{"first 1", "first 2", "second 2"}));
  log.clear();
  cubit.set(3);
  EXPECT_EQ(log, (std::vector<std::string>{"first 3"}));
}

TEST(CubitTest, ListenerMayDestroyTheHolder) {
  auto cubit = std::make_unique<CounterCubit>();
  int laterCalls = 0;
  // Resets the owning pointer during notification; later is not called, and both handles outlive
  // the holder.
  auto killer = cubit->listen([&](const CounterState&) { cubit.reset(); });
  auto later = cubit->listen([&](const CounterState&) { ++laterCalls; });
  cubit->set(1);
  EXPECT_EQ(cubit, nullptr);
  EXPECT_EQ(laterCalls, 0);
}

}  // namespace
}  // namespace orbel
