#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <vector>

namespace orbel {

// The long-lived state holders as the screens see them: each registered as a factory, created
// the first time it is looked up and then shared by every screen until the registry ends.
// A factory may look up other holders, which are then created first.
class HolderRegistry {
 public:
  HolderRegistry() = default;
  HolderRegistry(const HolderRegistry&) = delete;
  HolderRegistry& operator=(const HolderRegistry&) = delete;
  ~HolderRegistry() {
    // Destroy in reverse order of creation, so a holder never outlives one it uses.
    while (!created_.empty()) created_.pop_back();
  }

  template <typename T>
  void registerFactory(std::function<std::unique_ptr<T>(HolderRegistry&)> factory) {
    factories_[typeid(T)] = [factory = std::move(factory)](HolderRegistry& registry) {
      return std::shared_ptr<void>(factory(registry).release(), [](void* p) { delete static_cast<T*>(p); });
    };
  }

  // Takes an existing object (made before the user interface starts, like the settings holder).
  template <typename T>
  void registerInstance(T* instance) {
    instances_[typeid(T)] = instance;
  }

  template <typename T>
  T& get() {
    if (auto it = instances_.find(typeid(T)); it != instances_.end()) return *static_cast<T*>(it->second);
    auto factory = factories_.find(typeid(T));
    if (factory == factories_.end()) throw std::logic_error("no holder registered for this type");
    if (building_.count(typeid(T)))
      throw std::logic_error("holder factories depend on each other in a cycle");
    building_.insert({typeid(T), true});
    std::shared_ptr<void> made = factory->second(*this);
    building_.erase(typeid(T));
    T* object = static_cast<T*>(made.get());
    created_.push_back(std::move(made));
    instances_[typeid(T)] = object;
    return *object;
  }

  // Whether get<T>() can answer: an instance or a factory is registered.
  template <typename T>
  bool has() const {
    return instances_.count(typeid(T)) > 0 || factories_.count(typeid(T)) > 0;
  }

  template <typename T>
  bool isCreated() const {
    return instances_.count(typeid(T)) > 0;
  }

 private:
  std::map<std::type_index, std::function<std::shared_ptr<void>(HolderRegistry&)>> factories_;
  std::map<std::type_index, void*> instances_;
  std::map<std::type_index, bool> building_;
  std::vector<std::shared_ptr<void>> created_;
};

}  // namespace orbel
