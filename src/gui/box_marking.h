// The mark of a value box whose text is neither a number nor a constant formula: a red frame,
// and a tooltip that says what the run reads it as. A box that holds a number or a constant
// formula keeps its own look.
#pragma once

#include "run/box_reading.h"

class QLineEdit;

// Marks the box as its text stands and again whenever the text changes.
void WatchBoxReading(QLineEdit* box, TBoxKind kind);
