#pragma once
#include <QFont>

// The charts' font at a size in pixels: DejaVu Sans, carried inside the program, drawn with
// the same hinting and antialiasing whatever the system's fonts and their configuration are.
// Starts the GUI application it needs when none runs.
QFont Chart_Font(int pixels, bool bold = false);
