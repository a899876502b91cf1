/*
 * Defines the one shared hook set, with both hooks empty.
 */
#include "world/ui_hooks.h"

TUi_Hooks Ui_Hooks;
