#pragma once
// Kinds of input event, as the views and the alerts sort them (internal to the UI library).

#include <QEvent>

namespace pellora::platform {

/// Presses, moves and releases of a pointer, touch or pen, wheel turns and context-menu
/// requests: what a view under the pointer gets.
[[nodiscard]] inline bool isPointerInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu:
      return true;
    default:
      return false;
  }
}

/// Keys, shortcuts and input-method text: what the view with the keyboard focus gets.
[[nodiscard]] inline bool isKeyInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
      return true;
    default:
      return false;
  }
}

}  // namespace pellora::platform
