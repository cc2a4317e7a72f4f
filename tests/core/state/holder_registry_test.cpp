/*
 * Checks that HolderRegistry builds each registered type from its factory on the first get,
 * returns the same instance afterwards, and destroys instances in reverse creation order.
 * Factories receive the registry and fetch their dependencies through it, so they may be
 * registered in any order. A global event list records construction and destruction.
 */
#include "core/state/holder_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orbel {
namespace {

// Cleared at the start of the test so the recorded order belongs to this test alone.
std::vector<std::string> events;

struct Connection {
  Connection() { events.push_back("make connection"); }
  ~Connection() { events.push_back("drop connection"); }
};
struct Firmware {
  explicit Firmware(Connection& c) : connection(c) { events.push_back("make firmware"); }
  ~Firmware() { events.push_back("drop firmware"); }
  Connection& connection;
};

TEST(HolderRegistryTest, LazyCreationSharedInstancesAndReverseTeardown) {
  events.clear();
  {
    HolderRegistry registry;
    // Registered before Connection; the factory runs only at get, when both registrations exist.
    registry.registerFactory<Firmware>(
        [](HolderRegistry& r) { return std::make_unique<Firmware>(r.get<Connection>()); });
    registry.registerFactory<Connection>([](HolderRegistry&) { return std::make_unique<Connection>(); });
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(registry.isCreated<Firmware>());
    // Building Firmware calls get<Connection> inside its factory, so Connection is made first.
    Firmware& firmware = registry.get<Firmware>();
    EXPECT_EQ(&firmware, &registry.get<Firmware>());
    EXPECT_EQ(&firmware.connection, &registry.get<Connection>());
  }
  // Teardown reverses creation, so Firmware, which holds a reference to Connection, goes first.
  EXPECT_EQ(events, (std::vector<std::string>{"make connection", "make firmware", "drop firmware",
                                              "drop connection"}));
}

TEST(HolderRegistryTest, UnknownTypeAndCyclesAreProgrammingErrors) {
  HolderRegistry registry;
  EXPECT_THROW(registry.get<Connection>(), std::logic_error);
  struct A {};
  // A factory that asks for its own type forms a cycle, and get reports it by throwing.
  registry.registerFactory<A>([](HolderRegistry& r) {
    r.get<A>();
    return std::make_unique<A>();
  });
  EXPECT_THROW(registry.get<A>(), std::logic_error);
}

}  // namespace
}  // namespace orbel
