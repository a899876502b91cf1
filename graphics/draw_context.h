#pragma once

class TDirectDrawSurface;
class TDXImageList;

// What the world and the ants draw with: the back buffer and a complete sprite
// list. The tick hands drawing code a pointer to one, or null when nothing is
// drawn; with null only the animation frames move on.
struct TDraw_Context {
    TDirectDrawSurface& Surface;
    const TDXImageList& Sprites;
};
