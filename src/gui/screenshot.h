// A debugging aid: starts a run with the panel's texts and saves a picture of both windows as the
// screen shows them, so that the layout can be checked without a person at the screen.
#pragma once

#include <QString>

class TControl_Panel;

// Waits until both windows are on the screen, clicks Start, grabs the screen area under both
// windows into the file and ends the event loop with 0 (1 when the file cannot be written).
void ScheduleScreenshot(TControl_Panel& panel, const QString& fileName);
