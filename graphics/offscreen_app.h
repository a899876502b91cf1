#pragma once

class QGuiApplication;

// The process's GUI application, started on first use when none runs. Drawing
// text needs one, never a display: it starts on the offscreen platform unless
// QT_QPA_PLATFORM names another. It lives until the process ends.
QGuiApplication& Offscreen_Gui_App(const char* program_name);
