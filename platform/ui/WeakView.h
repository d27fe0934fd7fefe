#pragma once

#include <QPointer>

namespace pellora::platform {

/// A reference to a view that reads as null once the view is gone: for work that comes back to a
/// view later, such as a download's hand-back.
template <class T>
using WeakView = QPointer<T>;

}  // namespace pellora::platform
