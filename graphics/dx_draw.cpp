/*
 * Defines the shared drawing control pointer, null at program start.
 */
#include "graphics/dx_draw.h"

TDXDraw* DXDraw1 = nullptr;
