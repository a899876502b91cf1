/*
 * Puts the field's picture on a buffer, redoing only as much as the changes call for. Draw brings
 * the prepared layer up to date through Prepare, then either copies the whole layer and draws the
 * lying items over it, or puts back marked tiles and redraws the items that reach into them.
 * Restore gathers those tiles from the buffer's noted drawing, new hill woods and changed items,
 * so it must be complete before anything is put back. The composition number ties a buffer to the
 * remembered items; without a match the piecewise path is not taken.
 */
#include "world/field_layer.h"

#include <atomic>

#include "graphics/dx_image_list.h"
#include "graphics/sprite_catalogue.h"
#include "world/colony.h"
#include "world/velbor.h"

namespace {
// Each putting together of the field gets a number of its own, left on the buffer, so that a
// layer can tell whether a buffer still holds what it put there last.
uint64_t Next_Composition() {
    // Shared by all layers and threads, so no two layers get the same number. The first number
    // given is 1, which leaves 0 free to mean that no layer composed the buffer.
    static std::atomic<uint64_t> last{0};
    return ++last;
}

// Depends on the numeric order of the state constants: a state below state_gone is drawn. Eggs
// differ, being drawn in the lying state alone.
bool Wood_Drawn(uint8_t state) {
    return state < state_gone;
}

bool Egg_Drawn(uint8_t state) {
    return state == state_lying;
}
} // namespace

TField_Layer::TField_Layer() = default;

void TField_Layer::Draw_Ground(const TAnt_Hill& hill, TDirectDrawSurface& dest,
                               const TDXImageList& sprites) {
    const auto& ground = sprites.Items[sprite_pozadi];
    // A tile starts at each multiple of 160 inside the field, so a remainder still gets one: a
    // width of 400 would give columns at 0, 160 and 320.
    for (int y = 0; y < Field_Height; y += 160)
        for (int x = 0; x < Field_Width; x += 160)
            ground.Draw(dest, x, y, 0);
    // Grass is counted from 1, so slot 0 is not drawn. The first ten tufts use one picture and the
    // next ten another.
    for (int i = 1; i <= 10; ++i)
        sprites.Items[sprite_travicka2].Draw(dest, hill.Grass[i].x, hill.Grass[i].y, 0);
    for (int i = 11; i <= 20; ++i)
        sprites.Items[sprite_travicka].Draw(dest, hill.Grass[i].x, hill.Grass[i].y, 0);
}

void TField_Layer::Draw_Hill_Woods(const TAnt_Hill& hill, TDirectDrawSurface& dest,
                                   const TDXImageList& sprites, int32_t from) {
    const auto& wood = sprites.Items[sprite_vetvicka];
    // Bounding the count by the vector's size keeps the loop from reading past the end. A start at
    // or beyond n draws nothing.
    const int32_t n = std::min<int32_t>(hill.Hill_Wood_Count, int32_t(hill.Hill_Woods.size()));
    for (int32_t i = from; i < n; ++i)
        wood.Draw(dest, hill.Hill_Woods[i].x, hill.Hill_Woods[i].y, 0);
}

// The order woods, stones, well, eggs decides what lies on top. Draw_Items_Within keeps the same
// order, or overlapping items would look different after a piecewise repair.
void TField_Layer::Draw_Loose_Items(const TAnt_Hill& hill, TDirectDrawSurface& dest,
                                    const TDXImageList& sprites) {
    const auto& wood = sprites.Items[sprite_vetvicka];
    const int32_t woods = std::min<int32_t>(hill.Wood_Count, int32_t(hill.Woods.size()));
    for (int32_t i = 0; i < woods; ++i)
        if (Wood_Drawn(hill.Woods[i].State)) wood.Draw(dest, hill.Woods[i].x, hill.Woods[i].y, 0);
    for (int i = 1; i <= 20; ++i)
        sprites.Items[sprite_kaminek].Draw(dest, hill.Stones[i].x, hill.Stones[i].y, 0);
    sprites.Items[sprite_studna].Draw(dest, hill.Well_x, hill.Well_y, 0);
    const auto& egg = sprites.Items[sprite_vajicko];
    const int32_t eggs = std::min<int32_t>(hill.Egg_Count, int32_t(hill.Field_Eggs.size()));
    for (int32_t i = 0; i < eggs; ++i)
        if (Egg_Drawn(hill.Field_Eggs[i].State))
            egg.Draw(dest, hill.Field_Eggs[i].x, hill.Field_Eggs[i].y, 0);
}

void TField_Layer::Draw_Whole(const TAnt_Hill& hill, TDirectDrawSurface& dest,
                              const TDXImageList& sprites) {
    dest.Fill_Outside(Fill_Colour, Field_Width, Field_Height);
    Draw_Ground(hill, dest, sprites);
    Draw_Hill_Woods(hill, dest, sprites, 0);
    Draw_Loose_Items(hill, dest, sprites);
    dest.Changed().Mark_All();
    dest.Drawn().Clear();
    // Zero disowns the buffer: the items drawn here were not remembered by any layer, so the next
    // Draw on it must start from a whole copy.
    dest.Composed_By = 0;
}

bool TField_Layer::Prepare(const TAnt_Hill& hill, const TDXImageList& sprites) {
    bool rebuilt = false;
    // A falling wood count forces a rebuild because a wood painted into the layer cannot be taken
    // out again. The sprite list is compared by address, so changed pictures inside the same list
    // do not trigger one.
    if (!Valid || Layout != hill.Hill_Layout || Sprites != &sprites ||
        Drawn_Hill_Woods > hill.Hill_Wood_Count) {
        if (Layer.Width() != Field_Width || Layer.Height() != Field_Height)
            Layer.Set_Size(Field_Width, Field_Height);
        Draw_Ground(hill, Layer, sprites);
        // Fresh ground has no woods on it, so the steps below draw them from the first.
        Drawn_Hill_Woods = 0;
        Layout = hill.Hill_Layout;
        Sprites = &sprites;
        Valid = true;
        rebuilt = true;
    }
    // Later hill woods lie over earlier ones, so new ones are simply drawn on top.
    const auto& wood = sprites.Items[sprite_vetvicka];
    const int32_t n = std::min<int32_t>(hill.Hill_Wood_Count, int32_t(hill.Hill_Woods.size()));
    // Only woods new to the layer are marked, since the buffer already shows the others. Restore
    // must have its size before this, which is why Draw sets it first.
    for (int32_t i = Drawn_Hill_Woods; i < n; ++i) {
        const TItem& it = hill.Hill_Woods[i];
        Restore.Mark(it.x, it.y, it.x + wood.Pattern_Width(), it.y + wood.Pattern_Height());
    }
    Draw_Hill_Woods(hill, Layer, sprites, Drawn_Hill_Woods);
    Drawn_Hill_Woods = std::max(Drawn_Hill_Woods, hill.Hill_Wood_Count);
    return rebuilt;
}

void TField_Layer::Compare_One(TShown& shown, TShown now, int w, int h, bool into_restore) {
    // Equality covers the place and the drawn flag. An egg moved from (10, 10) to (50, 10) marks
    // both rectangles, the old one to erase it and the new one to show it; an undrawn side marks
    // nothing.
    if (shown == now) return;
    if (into_restore) {
        if (shown.Drawn) Restore.Mark(shown.x, shown.y, shown.x + w, shown.y + h);
        if (now.Drawn) Restore.Mark(now.x, now.y, now.x + w, now.y + h);
    }
    shown = now;
}

void TField_Layer::Compare_List(std::vector<TShown>& shown, const std::vector<TItem>& items,
                                int32_t count, bool woods, int w, int h, bool into_restore) {
    const size_t n = size_t(std::clamp<int64_t>(count, 0, int64_t(items.size())));
    // Added slots start as not drawn, so a new item marks only its new place.
    if (shown.size() < n) shown.resize(n);
    for (size_t i = 0; i < shown.size(); ++i) {
        // Slots past the current count keep this undrawn default. If five items were shown and
        // three remain, slots 3 and 4 mark their old places, and only then is the list cut to
        // three.
        TShown now;
        if (i < n) {
            const TItem& it = items[i];
            now = {it.x, it.y, woods ? Wood_Drawn(it.State) : Egg_Drawn(it.State)};
        }
        Compare_One(shown[i], now, w, h, into_restore);
    }
    shown.resize(n);
}

void TField_Layer::Compare_Items(const TAnt_Hill& hill, const TDXImageList& sprites,
                                 bool into_restore) {
    const auto& wood = sprites.Items[sprite_vetvicka];
    Compare_List(Shown_Woods, hill.Woods, hill.Wood_Count, true, wood.Pattern_Width(),
                 wood.Pattern_Height(), into_restore);
    const auto& stone = sprites.Items[sprite_kaminek];
    // Shown_Stones has 21 slots so that its indices match the hill's, which run from 1 to 20 here.
    for (int i = 1; i <= 20; ++i)
        Compare_One(Shown_Stones[i], {hill.Stones[i].x, hill.Stones[i].y, true},
                    stone.Pattern_Width(), stone.Pattern_Height(), into_restore);
    const auto& well = sprites.Items[sprite_studna];
    Compare_One(Shown_Well, {hill.Well_x, hill.Well_y, true}, well.Pattern_Width(),
                well.Pattern_Height(), into_restore);
    const auto& egg = sprites.Items[sprite_vajicko];
    Compare_List(Shown_Eggs, hill.Field_Eggs, hill.Egg_Count, false, egg.Pattern_Width(),
                 egg.Pattern_Height(), into_restore);
}

void TField_Layer::Put_Back(TDirectDrawSurface& dest) const {
    // The top byte is set in full, so a fill colour of 0x123456 is written as 0xff123456.
    const uint32_t fill = 0xff000000u | (Fill_Colour & 0xffffffu);
    uint32_t* const to = dest.Bits();
    // Strides are added to 32-bit pixel pointers, so they count pixels and not bytes.
    const std::ptrdiff_t to_stride = dest.Stride(), from_stride = Layer.Stride();
    const uint32_t* const from_first = Layer.Scan_Line(0);
    Restore.For_Each_Run([&](const TPixel_Rect& r) {
        const int left = r.x, right = r.x + r.Width;
        // Marks where a run crosses the field's right edge. For a field 100 wide, a run from 64 to
        // 128 would split at 100: the layer supplies the left part and the fill the right.
        // Clamping leaves one part empty when the run lies wholly on one side.
        const int split = std::clamp(Field_Width, left, right);
        for (int y = r.y; y < r.y + r.Height; ++y) {
            uint32_t* line = to + y * to_stride;
            if (y < Field_Height) {
                const uint32_t* from = from_first + y * from_stride;
                std::copy(from + left, from + split, line + left);
                std::fill(line + split, line + right, fill);
            } else {
                std::fill(line + left, line + right, fill);
            }
        }
    });
}

void TField_Layer::Draw_Within(const TPictureCollectionItem& sprite, TDirectDrawSurface& dest,
                               int x, int y) const {
    constexpr int shift = TDirty_Tiles::Tile_Shift;
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + sprite.Pattern_Width(), dest.Width());
    const int y1 = std::min(y + sprite.Pattern_Height(), dest.Height());
    // Items wholly off the buffer stop here, before their coordinates are turned into tile
    // numbers.
    if (x0 >= x1 || y0 >= y1) return;
    // The right and bottom edges are exclusive, hence the minus one. With a shift of 5, pixels 30
    // to 63 give x1 = 64 and touch columns 0 and 1, not 2.
    const int c0 = x0 >> shift, c1 = (x1 - 1) >> shift;
    const int r0 = y0 >> shift, r1 = (y1 - 1) >> shift;
    // Most items lie wholly outside the tiles put back, some wholly inside.
    int marked = 0;
    for (int row = r0; row <= r1; ++row)
        for (int c = c0; c <= c1; ++c)
            marked += Restore.Marked(c, row);
    if (marked == 0) return;
    // With each touched tile marked, no pixel needs protecting and one unclipped draw gives the
    // same picture.
    if (marked == (r1 - r0 + 1) * (c1 - c0 + 1)) {
        sprite.Draw(dest, x, y, 0);
        return;
    }
    // Unmarked tiles keep their pixels, where a later item may already lie on top, so the sprite
    // must not spill into them. Neighbouring marked tiles in a row share one clip: with a shift of
    // 5, columns 2 to 4 give x = 64 and width 96.
    for (int row = r0; row <= r1; ++row) {
        for (int c = c0; c <= c1;) {
            if (!Restore.Marked(c, row)) {
                ++c;
                continue;
            }
            const int first = c;
            while (c <= c1 && Restore.Marked(c, row))
                ++c;
            const TPixel_Rect clip{first << shift, row << shift, (c - first) << shift,
                                   TDirty_Tiles::Tile_Size};
            sprite.Draw_Within(dest, x, y, 0, clip);
        }
    }
}

// Reads the woods and eggs from the remembered lists, so Compare_Items must have run for this
// tick.
void TField_Layer::Draw_Items_Within(const TAnt_Hill& hill, TDirectDrawSurface& dest,
                                     const TDXImageList& sprites) const {
    const auto& wood = sprites.Items[sprite_vetvicka];
    for (const TShown& it : Shown_Woods)
        if (it.Drawn) Draw_Within(wood, dest, it.x, it.y);
    for (int i = 1; i <= 20; ++i)
        Draw_Within(sprites.Items[sprite_kaminek], dest, hill.Stones[i].x, hill.Stones[i].y);
    Draw_Within(sprites.Items[sprite_studna], dest, hill.Well_x, hill.Well_y);
    const auto& egg = sprites.Items[sprite_vajicko];
    for (const TShown& it : Shown_Eggs)
        if (it.Drawn) Draw_Within(egg, dest, it.x, it.y);
}

void TField_Layer::Draw(const TAnt_Hill& hill, TDirectDrawSurface& dest,
                        const TDXImageList& sprites) {
    // Sized to the buffer and not to the field, so that tiles beyond the field can be put back
    // too.
    Restore.Set_Size(dest.Width(), dest.Height());
    const bool rebuilt = Prepare(hill, sprites);
    // Whether the drawing since the last time was noted piece by piece.
    const bool noted = !dest.Drawn().All_Marked();
    // Zero is refused by itself because Composed also starts at zero and would otherwise match a
    // buffer nobody composed.
    const bool whole = rebuilt || dest.Composed_By == 0 || dest.Composed_By != Composed || !noted;
    if (whole) {
        dest.Fill_Outside(Fill_Colour, Field_Width, Field_Height);
        dest.Copy_From(Layer);
        Draw_Loose_Items(hill, dest, sprites);
        // The buffer is complete already, so nothing is marked; the items are only remembered for
        // the next comparison.
        Compare_Items(hill, sprites, false);
        dest.Changed().Mark_All();
    } else {
        Restore.Unite(dest.Drawn());
        // Item changes are marked only if Noted_Kinds contains draw_item. The remembered lists are
        // updated either way.
        Compare_Items(hill, sprites, (dest.Noted_Kinds & draw_item) != 0);
        const int marked = Restore.Marked_Count(),
                  tiles = Restore.Column_Count() * Restore.Row_Count();
        // Of 1000 tiles, 101 marked ones lead to a full copy and 251 also set Crowded. Whole draws
        // leave the flag as it was, so it holds for seven ticks of marking everything; the eighth
        // leaves Drawn clear, and the next piecewise tick judges afresh.
        Crowded = marked * 4 > tiles;
        if (marked * 10 > tiles) {
            // Much to put back: one copy of everything costs less than many pieces, and leaves
            // the buffer in the cache for the drawing that follows. The rest of the buffer gets
            // the pixels it already has.
            dest.Fill_Outside(Fill_Colour, Field_Width, Field_Height);
            dest.Copy_From(Layer);
            Draw_Loose_Items(hill, dest, sprites);
        } else {
            Put_Back(dest);
            Draw_Items_Within(hill, dest, sprites);
        }
        dest.Changed().Unite(Restore);
    }
    // What was drawn just now is the field itself, not something to put back next time.
    dest.Drawn().Clear();
    // When the drawing covered much of the field, noting it piece by piece costs a good part of
    // what drawing it does: the next tick's drawing is taken to cover everything instead. Every
    // eighth tick it is noted again, to see whether that still holds.
    if (Crowded && ++Crowded_Ticks % 8 != 0)
        dest.Drawn().Mark_All();
    else
        Crowded_Ticks = 0;
    // A new number each time means that only the latest buffer matches. One composed earlier would
    // not fit the remembered items, which describe just the last drawing.
    Composed = Next_Composition();
    dest.Composed_By = Composed;
}
