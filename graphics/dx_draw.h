#pragma once
#include <functional>

#include "graphics/direct_draw_surface.h"
#include "graphics/surface_canvas.h"

// The drawing control: owns the back buffer and shows it on flip.
class TDXDraw {
  public:
    TDirectDrawSurface Surface;

    // Makes the back buffer anew at the given size (black).
    void Set_Bounds(int width, int height) { Surface.Set_Size(width, height); }

    // Shows the back buffer; the window sets how. Surface.Changed() holds the tiles that may
    // differ from the previous flip's picture while On_Flip runs.
    void Flip() {
        Surface.Canvas()->Release();
        Surface.Changed().Unite(Surface.Drawn());
        if (On_Flip) On_Flip();
        Surface.Changed().Clear();
    }
    std::function<void()> On_Flip;
};

// The one drawing control the simulation draws on; null draws nothing.
extern TDXDraw* DXDraw1;
