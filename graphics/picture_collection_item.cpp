/*
 * Prepare cuts the picture into patterns whose pixels are either opaque or 0, and all drawing
 * works from those copies, not from the picture. Draw and Draw_Within hand a pattern straight to
 * Blit; Draw_Rotate first makes a scaled and turned copy, cropped to its opaque part, and keeps it
 * for later calls. Blit clips to the surface, blends row by row and notes the area on the surface.
 * The kept copies depend on the patterns, so Prepare throws both away together.
 */
#include "graphics/picture_collection_item.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "graphics/direct_draw_surface.h"
#include "world/correct_trig.h"

namespace {
struct TTurn {
    double Cos = 1, Sin = 0;
};

// Cosine and sine of each of the 256 drawing angles, from the correctly
// rounded functions, so that turned sprites are the same on every machine.
const std::array<TTurn, 256>& Turns() {
    static const std::array<TTurn, 256> turns = [] {
        std::array<TTurn, 256> t;
        for (int a = 0; a < 256; ++a) {
            const double theta = 2.0 * std::numbers::pi * static_cast<double>(a) / 256.0;
            real s, c;
            Sin_Cos(theta, s, c);
            t[a] = {static_cast<double>(c), static_cast<double>(s)};
        }
        return t;
    }();
    return turns;
}

// Puts n pixels of a pattern's row over the buffer's, leaving the buffer's where the pattern has
// a hole. Holes are 0 and every other pixel has its top bit set, so the top bit makes a mask: a
// turned sprite's rows are broken by many holes, and four pixels at a time through the mask cost
// far less than a copy for each run of opaque pixels. Pixels under holes are written back as
// they were.
void Blend_Row(const uint32_t* from, uint32_t* to, int n) {
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + i));
        // The arithmetic shift spreads the top bit over the whole pixel: all ones where the
        // pattern is opaque, which blanks the buffer's pixel before the OR, and 0 at a hole, which
        // keeps it.
        const __m128i opaque = _mm_srai_epi32(s, 31);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                         _mm_or_si128(s, _mm_andnot_si128(opaque, d)));
    }
#endif
    // The last n % 4 pixels, or the whole row without SSE2, through the same mask made by
    // subtraction: 0 - 1 is all ones, 0 - 0 is none.
    for (; i < n; ++i) {
        const uint32_t s = from[i];
        to[i] = s | (to[i] & ~(0u - (s >> 31)));
    }
}
} // namespace

int TPictureCollectionItem::Pattern_Width() const {
    return PatternWidth > 0 ? PatternWidth : Picture.Width;
}

int TPictureCollectionItem::Pattern_Height() const {
    return PatternHeight > 0 ? PatternHeight : Picture.Height;
}

int TPictureCollectionItem::Pattern_Count() const {
    const int pw = Pattern_Width(), ph = Pattern_Height();
    if (pw <= 0 || ph <= 0) return 0;
    // Only whole patterns count: a 100 x 64 picture cut by 32 x 32 gives 3 * 2 = 6, and the 4
    // columns left over on the right belong to none.
    return (Picture.Width / pw) * (Picture.Height / ph);
}

void TPictureCollectionItem::Prepare() {
    Patterns.clear();
    // Turned copies were made from the old patterns, and their slot tables were sized by the old
    // pattern count.
    Turned.clear();
    const int pw = Pattern_Width(), ph = Pattern_Height();
    const int count = Pattern_Count();
    const int per_row = pw > 0 ? Picture.Width / pw : 0;
    for (int p = 0; p < count; ++p) {
        TPixels pixels;
        pixels.Width = pw;
        pixels.Height = ph;
        pixels.Data.resize(static_cast<size_t>(pw) * ph);
        // Patterns are numbered along each row, then down: with 3 per row and 32 x 32 patterns,
        // number 4 starts at (32, 32). per_row cannot be 0 here, as the count would then be 0 as
        // well.
        const int left = (p % per_row) * pw, top = (p / per_row) * ph;
        for (int y = 0; y < ph; ++y) {
            const uint32_t* line =
                Picture.Pixels.data() + static_cast<size_t>(top + y) * Picture.Width;
            for (int x = 0; x < pw; ++x) {
                const uint32_t colour = line[left + x] & 0xffffffu;
                const bool hole = Transparent && colour == (TransparentColor & 0xffffffu);
                // The forced top byte keeps an opaque black pixel, 0xff000000, apart from a hole.
                pixels.Data[static_cast<size_t>(y) * pw + x] = hole ? 0u : 0xff000000u | colour;
            }
        }
        Patterns.push_back(std::move(pixels));
    }
}

void TPictureCollectionItem::Blit(TDirectDrawSurface& dest, int x, int y, const TPixels& pixels,
                                  const TPixel_Rect* clip) {
    const int left = x + pixels.Origin_x, top = y + pixels.Origin_y;
    // Ranges are in the pattern's own coordinates: a pattern 16 wide placed at left = -5 starts at
    // its column 5. The clip rectangle is given on the surface, so left and top are taken off it
    // too.
    int x0 = std::max(0, -left), x1 = std::min(pixels.Width, dest.Width() - left);
    int y0 = std::max(0, -top), y1 = std::min(pixels.Height, dest.Height() - top);
    if (clip) {
        x0 = std::max(x0, clip->x - left);
        x1 = std::min(x1, clip->x + clip->Width - left);
        y0 = std::max(y0, clip->y - top);
        y1 = std::min(y1, clip->y + clip->Height - top);
    }
    if (x0 >= x1 || y0 >= y1) return;
    const std::ptrdiff_t stride = dest.Stride();
    uint32_t* const first = dest.Bits() + top * stride + left;
    for (int row = y0; row < y1; ++row)
        Blend_Row(pixels.Data.data() + static_cast<size_t>(row) * pixels.Width + x0,
                  first + row * stride + x0, x1 - x0);
    // Notes the whole clipped rectangle, holes included, which may cover more tiles than were
    // changed but never fewer.
    dest.Note(draw_sprite, left + x0, top + y0, left + x1, top + y1);
}

void TPictureCollectionItem::Draw_Within(TDirectDrawSurface& dest, int x, int y, int p,
                                         const TPixel_Rect& clip) const {
    if (p < 0 || p >= static_cast<int>(Patterns.size())) return;
    Blit(dest, x, y, Patterns[p], &clip);
}

void TPictureCollectionItem::Draw(TDirectDrawSurface& dest, int x, int y, int p) const {
    if (p < 0 || p >= static_cast<int>(Patterns.size())) return;
    Blit(dest, x, y, Patterns[p]);
}

TPictureCollectionItem::TPixels TPictureCollectionItem::Rotated(int w, int h, int p, double cx,
                                                                double cy, int a) const {
    const TPixels& src = Patterns[p];
    const TTurn& turn = Turns()[a & 255];
    const double c = turn.Cos, s = turn.Sin;
    const double px = cx * w, py = cy * h;
    // The turned picture fits in a square around the pivot that holds every corner.
    double reach = 0;
    for (double corner_x : {0.0, double(w)})
        for (double corner_y : {0.0, double(h)})
            reach = std::max(reach, std::sqrt((corner_x - px) * (corner_x - px) +
                                              (corner_y - py) * (corner_y - py)));
    // For a 16 x 16 sprite turned about its middle, reach is about 11.3, so r is 13 and the work
    // square is 26 x 26.
    const int r = static_cast<int>(std::ceil(reach)) + 1;
    TPixels out;
    out.Width = out.Height = 2 * r;
    out.Origin_x = out.Origin_y = -r;
    out.Data.assign(static_cast<size_t>(out.Width) * out.Height, 0u);
    for (int oy = -r; oy < r; ++oy) {
        for (int ox = -r; ox < r; ++ox) {
            // Goes from each output pixel's centre back to the source, so the turned picture gets
            // no gaps. At angle 64 the cosine is 0 and the sine 1, so u = dy + px: what lay right
            // of the pivot now lies below it, a clockwise turn as y grows downwards.
            const double dx = ox + 0.5, dy = oy + 0.5;
            const double u = c * dx + s * dy + px;
            const double v = -s * dx + c * dy + py;
            if (u < 0 || v < 0 || u >= w || v >= h) continue;
            // Takes the nearest source pixel without mixing colours, so holes stay exactly 0 and
            // no edge shades appear. For a pattern 32 wide drawn 16 wide, u = 7.5 reads column 15.
            // The min keeps rounding from stepping past the last column.
            const int sx = std::min(src.Width - 1, static_cast<int>(u * src.Width / w));
            const int sy = std::min(src.Height - 1, static_cast<int>(v * src.Height / h));
            out.Data[static_cast<size_t>(oy + r) * out.Width + (ox + r)] =
                src.Data[static_cast<size_t>(sy) * src.Width + sx];
        }
    }
    return Cropped(out);
}

TPictureCollectionItem::TPixels TPictureCollectionItem::Cropped(const TPixels& in) {
    int left = in.Width, right = -1, top = in.Height, bottom = -1;
    for (int y = 0; y < in.Height; ++y)
        for (int x = 0; x < in.Width; ++x)
            if (in.Data[static_cast<size_t>(y) * in.Width + x] >> 24) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    TPixels out;
    // The empty result has Width 0, which Blit turns away at its range check.
    if (right < 0) return out; // nothing opaque: nothing to draw
    out.Width = right - left + 1;
    out.Height = bottom - top + 1;
    // Moving the origin by the cropped margin keeps the remaining pixels at the same place
    // relative to the pivot.
    out.Origin_x = in.Origin_x + left;
    out.Origin_y = in.Origin_y + top;
    out.Data.reserve(static_cast<size_t>(out.Width) * out.Height);
    for (int y = top; y <= bottom; ++y) {
        const auto row = in.Data.begin() + static_cast<std::ptrdiff_t>(y) * in.Width;
        out.Data.insert(out.Data.end(), row + left, row + right + 1);
    }
    return out;
}

void TPictureCollectionItem::Draw_Rotate(TDirectDrawSurface& dest, int x, int y, int w, int h,
                                         int p, double cx, double cy, int a) const {
    if (p < 0 || p >= static_cast<int>(Patterns.size()) || w <= 0 || h <= 0) return;
    // Wraps any angle into 0..255, negative ones too: -64 becomes 192.
    const int turn = a & 255;
    // The pivot is compared exactly, so each slightly different size or centre starts a set of its
    // own, and sets are kept until Prepare runs.
    auto set = std::find_if(Turned.begin(), Turned.end(), [&](const TTurned_Set& t) {
        return t.w == w && t.h == h && t.cx == cx && t.cy == cy;
    });
    if (set == Turned.end()) {
        Turned.push_back({w, h, cx, cy, {}});
        set = Turned.end() - 1;
        set->Slots.resize(Patterns.size() * 256);
    }
    // Pattern 2 at turn 192 uses slot 2 * 256 + 192 = 704. A turned copy with nothing opaque still
    // fills its slot, so it is not worked out again.
    std::unique_ptr<TPixels>& slot = set->Slots[static_cast<size_t>(p) * 256 + turn];
    if (!slot) slot = std::make_unique<TPixels>(Rotated(w, h, p, cx, cy, turn));
    Blit(dest, x, y, *slot);
}
