/*
 * Registers a component's view classes once, setting the flag only after registration returns.
 */
#include "FacebookSignIn.h"

namespace pellora::platform {

void FacebookSignIn::prepareViewClasses() {
  if (viewClassesPrepared_) return;
  registerViewClasses();
  viewClassesPrepared_ = true;
}

}  // namespace pellora::platform
