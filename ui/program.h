#pragma once
#include <string>

#include "ui/window_options.h"

// The window program from its forms to its end, inside an application object that exists:
// creates the forms, runs the message loop and ends the way Exit does, also on SIGTERM, SIGINT
// or SIGHUP. Returns the exit status: 0, or 1 when the sprites could not be loaded or the
// settings could not be saved (after the box). settings_file: read at start and written at the
// end; options: the command line's seed, session settings, start and speed; create_folder: make
// the settings file's folders on saving.
int Run_Program(const std::string& settings_file, const TWindow_Options& options = {},
                bool create_folder = false);
