#pragma once

// Puts Qt's text drawing in as the core's text hook (graphics/text_hook.h): Sans Serif at 11
// pixels, through QPainter, once a GUI application runs (without one no text is drawn). The
// window and the offscreen application put it in.
void Install_Qt_Text();
