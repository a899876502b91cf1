#pragma once

class QGuiApplication;

// The process's GUI application, started on first use when none runs, with Qt's text put in as
// the core's text hook (host_qt/qt_text.h). Drawing text needs one, never a display: it always
// starts on the offscreen platform, at one scale and one number of dots per inch whatever the
// environment says, and leaves the process's locale as it was. It lives until the process ends.
QGuiApplication& Offscreen_Gui_App(const char* program_name);
