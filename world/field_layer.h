#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "graphics/direct_draw_surface.h"
#include "graphics/dirty_tiles.h"

class TAnt_Hill;
class TDXImageList;
class TPictureCollectionItem;
struct TItem;

// Draws the field. The ground, the grass and the hill's woods change rarely,
// so they are kept in a prepared layer that is rebuilt when the hill is laid
// out anew and extended when a wood joins the hill.
//
// A buffer that still holds the field this layer last put on it is not drawn anew: only the
// tiles drawn on since (the ants and their lines, overlays and texts) and the tiles of items
// that appeared, moved or went away are put back from the layer, and the lying items that
// reach into them are drawn again, clipped to them. Beyond the field they get the fill
// colour. The pixels are those of drawing everything each time.
class TField_Layer {
  public:
    TField_Layer();

    void Draw(const TAnt_Hill& hill, TDirectDrawSurface& dest, const TDXImageList& sprites);

    // Draws every item directly, with no prepared layer, and the fill colour beyond the field.
    static void Draw_Whole(const TAnt_Hill& hill, TDirectDrawSurface& dest,
                           const TDXImageList& sprites);

  private:
    // An item as last drawn: its top-left corner, and whether it was drawn at all.
    struct TShown {
        int32_t x = 0, y = 0;
        bool Drawn = false;
        bool operator==(const TShown&) const = default;
    };

    // Rebuilds or extends the layer; true when rebuilt. The tiles of hill woods added to it
    // are marked in Restore.
    bool Prepare(const TAnt_Hill& hill, const TDXImageList& sprites);
    // Compares the lying items with those last drawn, marking in Restore where they differ
    // (when into_restore), and remembers them.
    void Compare_Items(const TAnt_Hill& hill, const TDXImageList& sprites, bool into_restore);
    void Compare_List(std::vector<TShown>& shown, const std::vector<TItem>& items, int32_t count,
                      bool woods, int w, int h, bool into_restore);
    void Compare_One(TShown& shown, TShown now, int w, int h, bool into_restore);
    // Puts the marked tiles back from the layer, or the fill colour beyond the field.
    void Put_Back(TDirectDrawSurface& dest) const;
    // Draws again the lying items that reach into marked tiles, clipped to them.
    void Draw_Items_Within(const TAnt_Hill& hill, TDirectDrawSurface& dest,
                           const TDXImageList& sprites) const;
    void Draw_Within(const TPictureCollectionItem& sprite, TDirectDrawSurface& dest, int x,
                     int y) const;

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

    // What this layer last put on a buffer: the mark it left there and the lying items.
    uint64_t Composed = 0;
    std::vector<TShown> Shown_Woods, Shown_Eggs;
    std::array<TShown, 21> Shown_Stones = {};
    TShown Shown_Well;
    // The tiles to put back this time.
    TDirty_Tiles Restore;
    // Whether the drawing last noted piece by piece covered much of the field, and the ticks
    // since.
    bool Crowded = false;
    int Crowded_Ticks = 0;
};
