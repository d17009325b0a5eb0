#pragma once

#include <QWebEngineScript>

namespace quorlane {

// The handset has one window: a link or form that would open a new one
// (target "_blank", <base target="_blank">, or a window name no frame of the
// page answers to) is pointed at the top-level frame at the moment it is
// clicked or submitted, and put back right after. The engine then navigates
// the pane itself with everything the element asked for: a form's method,
// body and encoding, the link's rel=noreferrer, its referrerpolicy and the
// page's Referrer-Policy. Only what the user asked for is pointed there: a
// popup no user action asked for is left to the engine, which refuses it.
QWebEngineScript NewWindowTargetScript();

} // namespace quorlane
