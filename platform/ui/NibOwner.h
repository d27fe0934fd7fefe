#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "WeakView.h"

namespace pellora::platform {

class View;

/// The owner of a loaded interface file: its outlets are connected by object name, its actions
/// by the name that a control's "action" property gives.
class NibOwner {
 public:
  virtual ~NibOwner() = default;

  /// Connects view to the outlet called name; false when the owner has no such outlet or the
  /// view is of the wrong kind.
  bool connectOutlet(std::string_view name, View* view);
  /// Runs the action called name with sender; false when the owner has no such action.
  bool sendAction(std::string_view name, View* sender);
  /// Expires when this owner is destroyed: controls that send actions to the owner hold it so
  /// a click after the owner is gone reaches nothing.
  [[nodiscard]] std::weak_ptr<const void> lifetime() const { return lifetime_; }

 protected:
  /// Declares an outlet: a view of the file whose object name is name is stored in field.
  template <class T>
  void outlet(std::string name, T*& field) {
    outlets_.push_back({std::move(name), [&field](View* view) {
                          auto* typed = dynamic_cast<T*>(view);
                          if (typed != nullptr) field = typed;
                          return typed != nullptr;
                        }});
  }
  /// The same for an outlet held weakly, which reads as null once its view is gone.
  template <class T>
  void outlet(std::string name, WeakView<T>& field) {
    outlets_.push_back({std::move(name), [&field](View* view) {
                          auto* typed = dynamic_cast<T*>(view);
                          if (typed != nullptr) field = typed;
                          return typed != nullptr;
                        }});
  }
  /// The same for an outlet whose connection runs connect, which answers whether it took the
  /// view.
  void outlet(std::string name, std::function<bool(View*)> connect) {
    outlets_.push_back({std::move(name), std::move(connect)});
  }
  /// Declares an action that controls of the file may send.
  void action(std::string name, std::function<void(View* sender)> handler) {
    actions_.push_back({std::move(name), std::move(handler)});
  }

 private:
  struct Outlet {
    std::string name;
    std::function<bool(View*)> connect;
  };
  struct Action {
    std::string name;
    std::function<void(View*)> handler;
  };
  std::vector<Outlet> outlets_;
  std::vector<Action> actions_;
  std::shared_ptr<const void> lifetime_ = std::make_shared<char>();
};

}  // namespace pellora::platform
