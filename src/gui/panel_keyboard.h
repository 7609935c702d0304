// The program's keys: Return in an edit box and F5 in either window start a run; Ctrl+S and
// Ctrl+C save and copy the picture from the control panel as they do in the view window.
#pragma once

class TControl_Panel;

// Ctrl+C in an edit box that has selected text copies the text, as a box does; in one without,
// it copies the picture. Ctrl+E in a box is the panel's, for the mesh export. The focus order is
// left as it is.
void InstallKeyboard(TControl_Panel& panel);
