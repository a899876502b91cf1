#pragma once
#include <QString>

// Where the window program keeps its settings when no --ini is given.
struct TSettings_Location {
    QString File;
    // True when File lies in the user's configuration folder, whose folders
    // are made on the first save.
    bool In_Config_Folder = false;
};

// Beside the executable when its folder holds INI_Files (the portable layout);
// otherwise the user's configuration folder + "/INI_Files/option.ini". Needs
// the application object.
TSettings_Location Settings_Location();
