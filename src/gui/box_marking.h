// The mark of a value box whose text is neither a number nor a constant formula: a red frame,
// and a tooltip that says what the run reads it as. A box that holds a number or a constant
// formula keeps its own look.
#pragma once

#include "run/box_reading.h"

class QLineEdit;

// Marks the box as its text stands, reading the definitions of the scope (none: the language's
// names only).
void MarkBoxReading(QLineEdit* box, TBoxKind kind, const TFormulaScope* scope);

// Marks the box now and again whenever its text changes, with the scope as it stands then; when
// the scope changes, its owner marks the box again.
void WatchBoxReading(QLineEdit* box, TBoxKind kind, const TFormulaScope* scope = nullptr);
