/*
 * Turns a stream of system states into delegate callbacks by remembering the current phase and
 * returning the events that lead to the next one. phaseFor reduces state and window visibility to
 * a target phase, and moveTo compares it with phase_. The caller must deliver the returned events,
 * since phase_ has already advanced.
 */
#include "ApplicationLifecycle.h"

namespace pellora::platform {
namespace {

ApplicationLifecycle::Phase phaseFor(SystemState state, bool windowHidden) {
  using Phase = ApplicationLifecycle::Phase;
  // A hidden window outranks the reported state: Active with windowHidden true still gives
  // Background.
  if (windowHidden || state == SystemState::Hidden || state == SystemState::Suspended) {
    return Phase::Background;
  }
  return state == SystemState::Active ? Phase::Active : Phase::Inactive;
}

}  // namespace

std::vector<LifecycleEvent> ApplicationLifecycle::didFinishLaunching(SystemState state,
                                                                     bool windowHidden) {
  if (phase_ != Phase::Launching) {
    return {};
  }
  // Starting from Inactive makes moveTo report the first state as a change: Active yields
  // DidBecomeActive, Hidden yields DidEnterBackground alone, Inactive yields nothing.
  phase_ = Phase::Inactive;
  return moveTo(phaseFor(state, windowHidden));
}

std::vector<LifecycleEvent> ApplicationLifecycle::observe(SystemState state, bool windowHidden) {
  if (phase_ == Phase::Launching || phase_ == Phase::Terminated) {
    return {};
  }
  return moveTo(phaseFor(state, windowHidden));
}

std::vector<LifecycleEvent> ApplicationLifecycle::terminate() {
  if (phase_ == Phase::Terminated) {
    return {};
  }
  phase_ = Phase::Terminated;
  return {LifecycleEvent::WillTerminate};
}

std::vector<LifecycleEvent> ApplicationLifecycle::moveTo(Phase target) {
  // Active to Background gives WillResignActive, DidEnterBackground; an unchanged phase gives an
  // empty list.
  std::vector<LifecycleEvent> events;
  // Every move passes through Inactive: resigning leaves Active, and the foreground is
  // re-entered before becoming active again.
  if (phase_ == Phase::Active && target != Phase::Active) {
    events.push_back(LifecycleEvent::WillResignActive);
  }
  if (phase_ != Phase::Background && target == Phase::Background) {
    events.push_back(LifecycleEvent::DidEnterBackground);
  }
  if (phase_ == Phase::Background && target != Phase::Background) {
    events.push_back(LifecycleEvent::WillEnterForeground);
  }
  if (phase_ != Phase::Active && target == Phase::Active) {
    events.push_back(LifecycleEvent::DidBecomeActive);
  }
  phase_ = target;
  return events;
}

}  // namespace pellora::platform
