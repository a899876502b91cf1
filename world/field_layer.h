#pragma once
#include <cstdint>

#include "graphics/direct_draw_surface.h"

class TAnt_Hill;
class TDXImageList;

// Draws the field. The ground, the grass and the hill's woods change rarely,
// so they are kept in a prepared layer that is rebuilt when the hill is laid
// out anew and extended when a wood joins the hill; the rest is drawn on top
// every tick, which gives the same pixels as drawing everything each time.
class TField_Layer {
  public:
    void Draw(const TAnt_Hill& hill, TDirectDrawSurface& dest, const TDXImageList& sprites);

    // Draws every item directly, with no prepared layer.
    static void Draw_All(const TAnt_Hill& hill, TDirectDrawSurface& dest,
                         const TDXImageList& sprites);

  private:
    static void Draw_Ground(const TAnt_Hill& hill, TDirectDrawSurface& dest,
                            const TDXImageList& sprites);
    static void Draw_Hill_Woods(const TAnt_Hill& hill, TDirectDrawSurface& dest,
                                const TDXImageList& sprites, int32_t from);
    static void Draw_Loose_Items(const TAnt_Hill& hill, TDirectDrawSurface& dest,
                                 const TDXImageList& sprites);

    TDirectDrawSurface Layer;
    bool Valid = false;
    uint64_t Layout = 0;
    int32_t Drawn_Hill_Woods = 0;
    const TDXImageList* Sprites = nullptr;
};
