// Debugging aids: a run with the panel's texts and a picture of both windows as the screen shows
// them, so that the layout can be checked without a person at the screen; and the texts of every
// run, so that what the screen shows can be drawn again by penumbrix-render.
#pragma once

#include <QString>

class TControl_Panel;

// Waits until both windows are on the screen, clicks Start, grabs the screen area under both
// windows into the file and ends the event loop with 0 (1 when the file cannot be written).
void ScheduleScreenshot(TControl_Panel& panel, const QString& fileName);

// After every run, writes the edit boxes' texts to the file as penumbrix-render's options, one a
// line ("--alfa-view=10"), and each definition as a --define option; the top limit, which has no
// option, is left out.
void WriteTextsAfterEveryRun(TControl_Panel& panel, const QString& fileName);
