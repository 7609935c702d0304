// The keys that steer as the mouse does: the arrows turn the view, with Shift they move the
// light, + and - bring the eye nearer and farther. They work in the view window, and in the
// control panel wherever the focus is not in a box that takes the keys for its own text or list.
#pragma once

#include <QKeySequence>
#include <QString>
#include <vector>

class QWidget;
class TControl_Panel;

// A key of the program and what it does, as the Help lists it.
struct TKeyHelp {
  QString keys;
  QString does;
};

// The steering keys' actions, in the view window and the control panel.
void InstallSteeringKeys(TControl_Panel& panel);

// The widget keeps the steering keys for itself while it has the focus, as the edit boxes do.
void KeepSteeringKeysIn(QWidget& widget);

// What the steering keys do, one entry per group of keys.
std::vector<TKeyHelp> SteeringKeysHelp();
