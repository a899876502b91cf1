#pragma once
#include <QFont>

// The charts' font at a size in pixels: DejaVu Sans, carried inside the program, drawn with
// the same hinting and antialiasing whatever the system's fonts and their configuration are.
// Needs the GUI application.
QFont Chart_Font(int pixels, bool bold = false);
