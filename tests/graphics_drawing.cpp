// The sprite list, the drawing layer's operations and what a worker draws.
#include <QColor>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <utility>
#include <vector>

#include "graphics/draw_context.h"
#include "graphics/pixel_rect.h"
#include "graphics/sprite_catalogue.h"
#include "graphics/surface_canvas.h"
#include "host_qt/surface_image.h"
#include "tests/gui_app.h"
#include "tests/world_fixture.h"
#include "world/colony.h"
#include "world/numeric.h"

// For the failure messages of the tile runs (GoogleTest finds it beside the type).
void PrintTo(const TPixel_Rect& r, std::ostream* os) {
    *os << "(" << r.x << ", " << r.y << ", " << r.Width << " x " << r.Height << ")";
}

namespace {
// Drops the top byte, so that colour comparisons do not depend on it.
uint32_t Rgb(uint32_t pixel) {
    return pixel & 0xffffffu;
}

TEST(Sprite_Catalogue, FourteenPicturesMatchTheirEntries) {
    Ensure_Gui_App();
    TDXImageList list;
    const TResult loaded = list.Load_Catalogue();
    ASSERT_TRUE(loaded) << loaded.Message();
    ASSERT_EQ(list.Items.size(), 14u);
    // Catalogue entries and loaded items are matched by position, so their order must agree as
    // well as their contents.
    for (size_t i = 0; i < Sprite_Catalogue.size(); ++i) {
        const TSprite_Entry& e = Sprite_Catalogue[i];
        const TPictureCollectionItem& item = list.Items[i];
        SCOPED_TRACE(e.Name);
        EXPECT_EQ(item.Name, e.Name);
        EXPECT_EQ(item.Picture.Width, e.Width);
        EXPECT_EQ(item.Picture.Height, e.Height);
        EXPECT_EQ(item.Pattern_Count(), e.Patterns);
        EXPECT_EQ(item.Picture.Bits, e.Bits);
        if (e.Bits == 8) {
            EXPECT_EQ(item.Picture.Palette_Size, 256);
        }
        if (!e.Transparent) continue;
        // The background around the figure is exactly the key colour.
        const auto pixel = [&](int x, int y) {
            return item.Picture.Pixels[size_t(y) * size_t(e.Width) + size_t(x)];
        };
        for (int p = 0; p < e.Patterns; ++p) {
            const int pw = item.Pattern_Width(), ph = item.Pattern_Height();
            // Patterns lie in the sheet row by row: with two patterns across, pattern 3 is in
            // column 1 of row 1. The integer division assumes the sheet is at least one pattern
            // wide.
            const int left = (p % (e.Width / pw)) * pw, top = (p / (e.Width / pw)) * ph;
            // The key is sampled at the pattern's top left and bottom right corners, which the
            // figure must therefore leave free.
            EXPECT_EQ(Rgb(pixel(left, top)), e.Transparent_Color) << "pattern " << p;
            EXPECT_EQ(Rgb(pixel(left + pw - 1, top + ph - 1)), e.Transparent_Color);
        }
    }
    EXPECT_EQ(list.Items[sprite_vajicko_anim].Pattern_Count(), 13);
}

// A 4 x 2 pattern: red on the left half, blue at the right end, a key pixel.
class Layer_Ops : public ::testing::Test {
  protected:
    // Builds an 8 x 2 sheet by hand, so the drawing tests do not depend on the catalogue. It holds
    // two 4 x 2 patterns: the one described above and a second that is entirely green.
    void SetUp() override {
        Ensure_Gui_App();
        item.Picture.Width = 8;
        item.Picture.Height = 2;
        item.Picture.Pixels.assign(16, 0xff00ff00u);
        for (int y = 0; y < 2; ++y) {
            item.Picture.Pixels[size_t(y) * 8 + 0] = 0xffff0000u;
            item.Picture.Pixels[size_t(y) * 8 + 1] = 0xffff0000u;
            item.Picture.Pixels[size_t(y) * 8 + 3] = 0xff0000ffu;
        }
        // Only the top row gets the key pixel; the one beneath it stays green, so a test can tell
        // a skipped key from a skipped column.
        item.Picture.Pixels[2] = 0xffa0a0a4u; // transparent
        item.PatternWidth = 4;
        item.PatternHeight = 2;
        item.Transparent = true;
        item.TransparentColor = clMedGray;
        // Prepare is called once the pixels, the pattern size and the key are all set, and before
        // anything is drawn.
        item.Prepare();
        surface.Set_Size(40, 40);
        surface.Fill(0x101010);
    }
    TPictureCollectionItem item;
    TDirectDrawSurface surface;
};

TEST_F(Layer_Ops, DrawCopiesAPatternAndLeavesOutTheKey) {
    // Pattern pixel (x, y) lands at (10 + x, 10 + y), so the blue column 3 appears at 13 and the
    // key at (12, 10) leaves the background.
    item.Draw(surface, 10, 10, 0);
    EXPECT_EQ(Rgb(surface.Pixel(10, 10)), 0xff0000u);
    EXPECT_EQ(Rgb(surface.Pixel(13, 10)), 0x0000ffu);
    EXPECT_EQ(Rgb(surface.Pixel(12, 10)), 0x101010u); // the key pixel
    EXPECT_EQ(Rgb(surface.Pixel(12, 11)), 0x00ff00u);
    item.Draw(surface, 20, 20, 1); // second pattern: all green
    EXPECT_EQ(Rgb(surface.Pixel(20, 20)), 0x00ff00u);
}

TEST_F(Layer_Ops, PatternsOutOfRangeDrawNothing) {
    // The sheet has patterns 0 and 1, so 2 is the first index past the end. Plain and turned
    // drawing must both ignore such an index and leave the whole surface at its background.
    for (int p : {-1, 2, 99}) {
        item.Draw(surface, 10, 10, p);
        item.Draw_Rotate(surface, 10, 10, 4, 2, p, 0.5, 0.5, 0);
    }
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(Rgb(surface.Pixel(x, y)), 0x101010u);
}

struct Turn_Case {
    int angle;
    int blue_x, blue_y; // where the right end lands around the centre (20, 20)
};

class Rotation : public Layer_Ops, public ::testing::WithParamInterface<Turn_Case> {};

TEST_P(Rotation, CentreOnThePointAndClockwise) {
    const Turn_Case c = GetParam();
    // Scaled to 8 x 4: the blue end is two pixels wide, right of centre at angle 0.
    item.Draw_Rotate(surface, 20, 20, 8, 4, 0, 0.5, 0.5, c.angle);
    EXPECT_EQ(Rgb(surface.Pixel(c.blue_x, c.blue_y)), 0x0000ffu)
        << "angle " << c.angle << " at " << c.blue_x << "," << c.blue_y;
}

// Angles count 256 to a full turn. Unturned, the 8 x 4 sprite covers x 16 to 23 and y 18 to 21,
// with blue in columns 22 and 23. A turn of 64 points that end down to (20, 23), 128 left and 192
// up. 256 must equal 0 and -64 must equal 192, so the angle wraps both ways.
INSTANTIATE_TEST_SUITE_P(Quarters, Rotation,
                         ::testing::Values(Turn_Case{0, 23, 19}, Turn_Case{64, 20, 23},
                                           Turn_Case{128, 16, 20}, Turn_Case{192, 19, 16},
                                           Turn_Case{256, 23, 19}, Turn_Case{-64, 19, 16}));

TEST_F(Layer_Ops, RotationAtZeroPutsThePatternCentreOnThePoint) {
    item.Draw_Rotate(surface, 20, 20, 4, 2, 0, 0.5, 0.5, 0);
    // Pattern pixel (0, 0) lands at (20 - 2, 20 - 1).
    EXPECT_EQ(Rgb(surface.Pixel(18, 19)), 0xff0000u);
    EXPECT_EQ(Rgb(surface.Pixel(21, 20)), 0x0000ffu);
    // One pixel left of the sprite's first column, which must keep the background.
    EXPECT_EQ(Rgb(surface.Pixel(17, 19)), 0x101010u);
}

TEST(Canvas, LinesLeaveOutTheirEndPoint) {
    TDirectDrawSurface s;
    s.Set_Size(10, 10);
    TDirectDrawSurfaceCanvas& c = *s.Canvas();
    c.Pen_Color = clRed;
    c.Move_To(1, 1);
    c.Line_To(5, 1);
    EXPECT_EQ(Rgb(s.Pixel(4, 1)), clRed);
    EXPECT_EQ(Rgb(s.Pixel(5, 1)), 0u);
    // The box is half-open like the line: columns 2 to 5 and rows 4 to 7 may be filled, while
    // column 6 stays black.
    c.Ellipse(2, 4, 6, 8);
    EXPECT_EQ(Rgb(s.Pixel(4, 6)), c.Brush_Color);
    EXPECT_EQ(Rgb(s.Pixel(6, 6)), 0u); // right edge excluded
}

// The textbook walk from (x0, y0) towards (x1, y1), end point left out: every pixel it plots.
std::vector<std::pair<int, int>> Walked_Pixels(int x0, int y0, int x1, int y1) {
    // Integer error stepping with dy held negative. From (0, 0) to (3, 1) dx is 3, dy is -1 and
    // err starts at 2; the pixels are (0, 0), (1, 0) and (2, 1). The count is the longer extent,
    // which leaves out the end point and makes a line of no length plot nothing.
    std::vector<std::pair<int, int>> pixels;
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (int n = std::max(dx, -dy); n > 0; --n) {
        pixels.emplace_back(x0, y0);
        // Taken once before either update, so both tests use the same error and one step can move
        // along both axes.
        const int e2 = 2 * err;
        if (e2 >= dy) err += dy, x0 += sx;
        if (e2 <= dx) err += dx, y0 += sy;
    }
    return pixels;
}

// A thin line wholly on the buffer finds each pixel on its own rather than by walking: it must
// plot the walk's pixels and no others, in every direction and at every slope, and so must the
// lines long enough to take the walk after all.
TEST(Canvas, ThinLinesPlotTheWalksPixels) {
    struct TLine {
        int x0, y0, x1, y1;
    };
    std::vector<TLine> lines;
    // Ends run over a 181 x 181 square around (95, 95), including the start point itself. With the
    // buffer 191 wide, each line and the one-pixel border searched around it stay inside.
    for (int dx = -90; dx <= 90; ++dx)
        for (int dy = -90; dy <= 90; ++dy)
            lines.push_back({95, 95, 95 + dx, 95 + dy});
    // Returns whether the line matched, so the callers can stop at the first bad line instead of
    // reporting thousands.
    auto expect_walk = [](TDirectDrawSurface& s, const TLine& l) {
        TDirectDrawSurfaceCanvas& c = *s.Canvas();
        c.Pen_Color = clWhite;
        c.Move_To(l.x0, l.y0);
        c.Line_To(l.x1, l.y1);
        c.Release();
        const auto want = Walked_Pixels(l.x0, l.y0, l.x1, l.y1);
        // Two counts are needed: walked finds wanted pixels that are missing, lit finds extra
        // ones. As the walk's pixels are all different, both equal to its length means the two
        // sets are the same.
        size_t walked = 0, lit = 0;
        for (const auto& [x, y] : want)
            walked += Rgb(s.Pixel(x, y)) == clWhite;
        // Around the line's box, a pixel wider: what is lit, put back to black for the next.
        const int left = std::max(std::min(l.x0, l.x1) - 1, 0),
                  right = std::min(std::max(l.x0, l.x1) + 1, s.Width() - 1);
        const int top = std::max(std::min(l.y0, l.y1) - 1, 0),
                  bottom = std::min(std::max(l.y0, l.y1) + 1, s.Height() - 1);
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                if (Rgb(s.Pixel(x, y)) != 0) {
                    ++lit;
                    s.Scan_Line(y)[x] = 0xff000000u;
                }
        EXPECT_EQ(walked, want.size()) << l.x0 << "," << l.y0 << " to " << l.x1 << "," << l.y1;
        EXPECT_EQ(lit, want.size()) << l.x0 << "," << l.y0 << " to " << l.x1 << "," << l.y1;
        return walked == want.size() && lit == want.size();
    };
    TDirectDrawSurface s;
    s.Set_Size(191, 191);
    for (const TLine& l : lines)
        if (!expect_walk(s, l)) return;
    TDirectDrawSurface wide;
    wide.Set_Size(17000, 5);
    for (const TLine& l : {TLine{0, 0, 16383, 4}, TLine{16383, 4, 0, 1}, TLine{0, 1, 16384, 4},
                           TLine{16999, 0, 0, 4}})
        if (!expect_walk(wide, l)) return;
}

// What is drawn near the edge of a small buffer must be exactly the matching part of the same
// drawing wholly on a larger one: the unchecked and the clipped paths may not disagree.
struct Clip_Case {
    // The line test takes these as two ends. The sprite test takes x0, y0 as the centre and mixes
    // x1, y1 into an angle.
    int x0, y0, x1, y1; // a line on the small buffer; also the turned sprite's point and angle
};

class Clipping : public Layer_Ops, public ::testing::WithParamInterface<Clip_Case> {
  protected:
    // The large buffer is 24 + 2 * 30 = 84 pixels square. Line coordinates in the table run from
    // -11 to 40, so shifted they run from 19 to 70 and the reference drawing needs no clipping. A
    // new case must stay within -30 to 53 to keep that true.
    static constexpr int kSmall = 24, kShift = 30;
    // Draws with draw(surface, shift) on a small buffer and, shifted, on a large one, and
    // compares the small buffer with the large one's matching part.
    template <class F> void Expect_Same(F&& draw) {
        TDirectDrawSurface small, large;
        small.Set_Size(kSmall, kSmall);
        large.Set_Size(kSmall + 2 * kShift, kSmall + 2 * kShift);
        draw(small, 0);
        draw(large, kShift);
        int lit = 0;
        for (int y = 0; y < kSmall; ++y)
            for (int x = 0; x < kSmall; ++x) {
                // Compares whole pixels, top byte included, unlike most tests here. ASSERT stops
                // at the first difference.
                ASSERT_EQ(small.Pixel(x, y), large.Pixel(x + kShift, y + kShift))
                    << "at " << x << "," << y;
                lit += Rgb(small.Pixel(x, y)) != 0;
            }
        EXPECT_GT(lit, 0); // the case draws something on the small buffer
    }
};

TEST_P(Clipping, ThinLinesMatchWhetherOrNotTheyLeaveTheBuffer) {
    const Clip_Case c = GetParam();
    Expect_Same([&](TDirectDrawSurface& s, int shift) {
        TDirectDrawSurfaceCanvas& canvas = *s.Canvas();
        canvas.Pen_Color = clGreen;
        canvas.Move_To(c.x0 + shift, c.y0 + shift);
        canvas.Line_To(c.x1 + shift, c.y1 + shift);
        canvas.Release();
    });
}

TEST_P(Clipping, TurnedSpritesMatchWhetherOrNotTheyLeaveTheBuffer) {
    const Clip_Case c = GetParam();
    // Near enough for part of the sprite to stay on the small buffer.
    const int x = std::clamp(c.x0, -2, kSmall + 1), y = std::clamp(c.y0, -2, kSmall + 1);
    Expect_Same([&](TDirectDrawSurface& s, int shift) {
        // Mixing the end coordinates gives varied angles without another table column: 21 and 5
        // give 152, 37 and 13 give 272, which is past a full turn, and -5 and 10 give -25.
        item.Draw_Rotate(s, x + shift, y + shift, 16, 8, 0, 0.5, 0.5, c.x1 * 7 + c.y1);
    });
}

// Every octant and both ways along each axis, wholly inside, and leaving across each edge and
// corner.
INSTANTIATE_TEST_SUITE_P(
    Edges, Clipping,
    ::testing::Values(Clip_Case{2, 5, 21, 5}, Clip_Case{21, 7, 2, 7}, Clip_Case{6, 2, 6, 21},
                      Clip_Case{9, 21, 9, 2}, Clip_Case{-5, 8, 30, 8}, Clip_Case{30, 10, -5, 10},
                      Clip_Case{8, 30, 8, -4}, Clip_Case{11, -4, 11, 30}, Clip_Case{2, 3, 21, 9},
                      Clip_Case{21, 9, 2, 3}, Clip_Case{3, 2, 9, 21}, Clip_Case{9, 21, 3, 2},
                      Clip_Case{20, 4, 4, 17}, Clip_Case{4, 17, 20, 4}, Clip_Case{-9, 5, 17, 12},
                      Clip_Case{5, -11, 13, 20}, Clip_Case{20, 6, 37, 13}, Clip_Case{6, 19, 12, 40},
                      Clip_Case{-5, -7, 30, 29}, Clip_Case{28, -3, -4, 26}));

// ---------------------------------------------------------------- worker drawing

struct Angle_Case {
    long double direction;
    int32_t angle;
};

class Worker_Angle : public ::testing::TestWithParam<Angle_Case> {};

TEST_P(Worker_Angle, RightAnglesAreBumpedByOneDegree) {
    // The heading is narrowed to double before the call, so the right angles in the table are the
    // doubles nearest to them.
    EXPECT_EQ(TTolvek::Drawing_Angle(static_cast<double>(GetParam().direction)), GetParam().angle);
}

// The values fit degrees times 255/360, rounded with ties to even, after one degree is added at 0,
// 90, 180, 270 and 360. Thus 91 gives 64.46 and becomes 64, while 12 and 36 give 8.5 and 25.5 and
// become 8 and 26. At -90 nothing is added: -63.75 becomes -64.
INSTANTIATE_TEST_SUITE_P(Headings, Worker_Angle,
                         ::testing::Values(Angle_Case{0, 1}, Angle_Case{Pi / 2, 64},
                                           Angle_Case{Pi, 128}, Angle_Case{3 * Pi / 2, 192},
                                           Angle_Case{2 * Pi, 256}, Angle_Case{-Pi / 2, -64},
                                           Angle_Case{12 * Pi / 180, 8},
                                           Angle_Case{36 * Pi / 180, 26}));

struct Look_Case {
    uint8_t life;
    int32_t carried;
    int sprite;
    int size;
};

class Worker_Look : public World_Fixture, public ::testing::WithParamInterface<Look_Case> {};

TEST_P(Worker_Look, SpriteByAgeAndLoad) {
    Empty_Field();
    TTolvek& a = Add_Worker(100, 100);
    a.Life = GetParam().life;
    a.Carried = GetParam().carried;
    EXPECT_EQ(a.Look().Sprite, GetParam().sprite);
    EXPECT_EQ(a.Look().Size, GetParam().size);
}

// Pairs on either side of the limits: life 91 is still small and 90 is full size, load 99 shows an
// egg and 100 shows wood. A load of 0 means empty hands, so the egg range starts above it.
INSTANTIATE_TEST_SUITE_P(Table, Worker_Look,
                         ::testing::Values(Look_Case{91, 0, sprite_ant_little, 16},
                                           Look_Case{90, 0, sprite_ant, 24},
                                           Look_Case{90, 99, sprite_ant_egg, 24},
                                           Look_Case{50, 10, sprite_ant_egg, 24},
                                           Look_Case{50, 100, sprite_ant_full, 24},
                                           Look_Case{50, 150, sprite_ant_full, 24},
                                           Look_Case{100, 0, sprite_ant_little, 16}));

// A worker drawn on a recording canvas.
class Worker_Drawing : public World_Fixture {
  protected:
    // The base fixture is set up first because the lines below change the world it provides. The
    // log is attached before the field is emptied, and the tests then expect it to hold just what
    // their own Draw call adds.
    void SetUp() override {
        World_Fixture::SetUp();
        Ensure_Gui_App();
        ASSERT_TRUE(Sprites.Load_Catalogue()) << "sprites";
        Draw.Set_Bounds(800, 640);
        DXDraw1 = &Draw;
        DXImageList1 = &Sprites;
        Draw.Surface.Canvas()->Log = &Log;
        Empty_Field();
    }
    void TearDown() override {
        // Log is destroyed before Draw, as members go in reverse order of declaration, so the
        // canvas must let go of it first.
        Draw.Surface.Canvas()->Log = nullptr;
        World_Fixture::TearDown();
    }
    // Gives a worker with known bars at a fixed point, heading 0, so that log entries can be
    // written out as literal coordinates. Tests overwrite the fields they vary before drawing.
    TTolvek& Worker_At_200(uint8_t carrier) {
        TTolvek& a = Add_Worker(200, 200, 0);
        a.Carrier = carrier;
        a.Life = 60;
        a.Water = 100;
        return a;
    }
    // Counts log entries that begin with prefix, so a bare operation name counts all its calls and
    // a longer prefix also fixes the coordinates.
    int Count(const std::string& prefix) const {
        int n = 0;
        for (const std::string& e : Log)
            n += e.rfind(prefix, 0) == 0;
        return n;
    }
    // Draw and Sprites must stay declared ahead of Context, which is initialised from them in
    // declaration order.
    TDXDraw Draw;
    TDXImageList Sprites;
    // What the tick hands the drawing code when there is something to draw on.
    TDraw_Context Context{Draw.Surface, Sprites};
    std::vector<std::string> Log;
};

TEST_F(Worker_Drawing, ScanningReachEndsAtADistanceOfNinetyNine) {
    TTolvek& a = Worker_At_200(1);
    Add_Wood(200 + 90, 200 + 30); // 8100 + 900 = 9000: line
    Add_Wood(200 + 30, 200 + 94); // 900 + 8836 = 9736: line
    Add_Wood(200 + 99, 200 + 14); // 9801 + 196 = 9997 -> 99.98 rounds to 100: none
    Add_Wood(200 - 60, 200 - 78); // 3600 + 6084 = 9684: line
    a.Draw(&Context);
    // A piece within reach costs one release and five lines: one line to it and four sides of a
    // square. Three of the four pieces are near enough, hence 3 and 15.
    EXPECT_EQ(Count("release"), 3);
    EXPECT_EQ(Count("line"), 15);
    EXPECT_EQ(Log.front(), "move 200 200");
    EXPECT_EQ(Log[1], "line 290 230 pen " + std::to_string(clGreen) + " w 1");
}

struct Reach_Case {
    int dx, dy;
    bool line;
};

class Scan_Reach : public Worker_Drawing, public ::testing::WithParamInterface<Reach_Case> {};

// 9900 is no sum of two squares; 9898 is the largest one below it.
TEST_P(Scan_Reach, RoundedDistanceBelowAHundred) {
    TTolvek& a = Worker_At_200(1);
    Add_Wood(200 + GetParam().dx, 200 + GetParam().dy);
    a.Draw(&Context);
    EXPECT_EQ(Count("release"), GetParam().line ? 1 : 0);
}

// The limit applies to the rounded distance. 63 and 77 give 9898, whose root 99.49 rounds to 99
// and is in reach; 10 and 99 give 9901, whose root 99.504 rounds to 100 and is not. The signs vary
// so that direction plays no part.
INSTANTIATE_TEST_SUITE_P(Edge, Scan_Reach,
                         ::testing::Values(Reach_Case{63, 77, true}, Reach_Case{-77, -63, true},
                                           Reach_Case{10, 99, false}, Reach_Case{-99, 10, false},
                                           Reach_Case{99, 0, true}, Reach_Case{0, -100, false}));

TEST_F(Worker_Drawing, EggsGetWhiteSquaresSetInByFive) {
    TTolvek& a = Worker_At_200(0);
    Add_Egg(230, 230);
    // Wood lies nearer than the egg, yet five lines in all show that a worker with Carrier 0 scans
    // eggs alone.
    Add_Wood(210, 210);
    a.Draw(&Context);
    ASSERT_EQ(Count("line"), 5);
    // The egg at 230 is reached at 230 + 5 = 235, and the first side of its square runs 16 pixels
    // on to 251.
    EXPECT_EQ(Log[1], "line 235 235 pen " + std::to_string(clWhite) + " w 1");
    EXPECT_EQ(Log[2], "line 251 235 pen " + std::to_string(clWhite) + " w 1");
}

TEST_F(Worker_Drawing, NoScanningWhenCarryingOrUnchecked) {
    TTolvek& a = Worker_At_200(1);
    Add_Wood(210, 210);
    Add_Wood(0, 0, state_carried);
    // A load of 100 or more stands for wood, so 101 fills the worker's hands and the piece beside
    // it must not be scanned.
    a.Carried = 101;
    a.Draw(&Context);
    EXPECT_EQ(Count("line"), 0);
    a.Carried = 0;
    bool checked = false;
    // The hook reads the flag at the moment it is called, so changing checked is enough to alter
    // the next Draw.
    Ui_Hooks.Wood_Scanning = [&] { return checked; };
    a.Draw(&Context);
    EXPECT_EQ(Count("line"), 0);
    checked = true;
    a.Draw(&Context);
    EXPECT_EQ(Count("line"), 5);
}

TEST_F(Worker_Drawing, OverlayOrderAndBars) {
    TTolvek& a = Worker_At_200(1);
    a.Mode = mode_monitored;
    a.Water = 104;
    a.Life = 2;
    TDirectDrawSurfaceCanvas& c = *Draw.Surface.Canvas();
    // A pen width and brush colour unlike the defaults show which operations set their own: the
    // ellipse is expected to inherit both, while the bars set width 2 and the text sets its brush.
    c.Pen_Width = 7; // left by earlier drawing
    c.Brush_Color = 0x123456;
    a.Draw(&Context);
    // The entries are in drawing order: selection ellipse, water bar, life bar, caption, then one
    // release. Both bars start at x 170 and grow by three quarters of their value: water 104 gives
    // 78 and ends at 248, life 2 gives 1.5, rounded to 2, and ends at 172.
    const std::vector<std::string> want = {
        "move 200 200",
        "ellipse 185 185 217 217 pen " + std::to_string(clSilver) + " w 7 brush " +
            std::to_string(0x123456),
        "move 170 176",
        "line 248 176 pen " + std::to_string(clBlue) + " w 2",
        "move 170 181",
        "line 172 181 pen " + std::to_string(clRed) + " w 2",
        "text 170 160 ' Wood Carrier ' brush " + std::to_string(clSilver),
        "release"};
    // The complete log is compared, so an additional or reordered operation fails as surely as a
    // missing one.
    EXPECT_EQ(Log, want);
}

struct Bar_Case {
    uint8_t value;
    int length;
};

class Bars : public Worker_Drawing, public ::testing::WithParamInterface<Bar_Case> {};

TEST_P(Bars, LengthsRoundTiesToEven) {
    TTolvek& a = Worker_At_200(0);
    a.Mode = mode_held;
    a.Water = GetParam().value;
    a.Life = GetParam().value;
    a.Draw(&Context);
    // The trailing space closes the x coordinate, and the row added below tells the water bar at
    // 176 from the life bar at 181.
    const std::string end = "line " + std::to_string(170 + GetParam().length) + " ";
    EXPECT_EQ(Count(end + "176"), 1);
    EXPECT_EQ(Count(end + "181"), 1);
    EXPECT_EQ(Count("text 170 160 ' Egg Carrier '"), 1);
}

// Length is the value times 0.75. Both 2 and 6 land on a half: 1.5 goes up to 2 and 4.5 goes down
// to 4, which rounding halves upwards would make 5. A value of 0 still draws a line entry, of no
// length.
INSTANTIATE_TEST_SUITE_P(Values, Bars,
                         ::testing::Values(Bar_Case{100, 75}, Bar_Case{104, 78}, Bar_Case{2, 2},
                                           Bar_Case{6, 4}, Bar_Case{0, 0}));

// Frame starts at 2, the last of the cycle, so an animating mode has to wrap it to 0 and the
// others leave it at 2. The overlay is checked alongside because the two do not go together: a
// held worker has the overlay but stands still.
TEST_F(Worker_Drawing, FramesAdvanceOnlyInModesThatAnimate) {
    struct Mode_Case {
        uint8_t mode;
        bool animates, overlay;
    };
    for (const Mode_Case m :
         {Mode_Case{mode_free, true, false}, Mode_Case{mode_stopped, false, false},
          Mode_Case{mode_held, false, true}, Mode_Case{mode_to_target, true, true},
          Mode_Case{mode_monitored, true, true}}) {
        // Cleared for each mode, so the ellipse count belongs to this worker's single Draw.
        Log.clear();
        TTolvek& a = Worker_At_200(1);
        a.Mode = m.mode;
        a.Frame = 2;
        a.Draw(&Context);
        EXPECT_EQ(a.Frame, m.animates ? 0 : 2) << int(m.mode);
        EXPECT_EQ(Count("ellipse"), m.overlay ? 1 : 0) << int(m.mode);
    }
}

TEST_F(Worker_Drawing, NoDrawingStillAdvancesTheFrame) {
    TTolvek& a = Worker_At_200(1);
    a.Frame = 1;
    // A null context means there is nothing to draw on; the frame still goes from 1 to 2, so
    // animation state does not depend on whether a tick is drawn.
    a.Draw(nullptr);
    EXPECT_EQ(a.Frame, 2);
}

// The prepared field layer gives the same pixels as drawing everything.
class Field_Cache : public Worker_Drawing {};

TEST_F(Field_Cache, SameAsDrawingEverythingAcrossStartDeliveriesAndGrowth) {
    // Whole fields are drawn here many times, and the recording is not used by this test.
    Draw.Surface.Canvas()->Log = nullptr;
    Default_Settings();
    Hill->Num_Hill_Woods = 99; // close to the first growth
    TDXDraw reference;
    reference.Set_Bounds(800, 640);
    const TDraw_Context reference_context{reference.Surface, Sprites};
    // Draws the same world twice without a tick between: through the prepared layer into Draw,
    // then item by item into the reference. Both surfaces are filled first, so nothing left from
    // the previous comparison can hide a difference. A failed ASSERT leaves the lambda, not the
    // test.
    auto same = [&](const char* when) {
        Hill->Draw_Every_Item = false;
        Draw.Surface.Fill(Fill_Colour);
        Hill->Draw_World(&Context);
        reference.Surface.Fill(Fill_Colour);
        Hill->Draw_Every_Item = true;
        Hill->Draw_World(&reference_context);
        ASSERT_EQ(Surface_Image(Draw.Surface), Surface_Image(reference.Surface)) << when;
    };
    Start_Colony();
    same("after start");
    // Taken after the start, so that the loop can tell when the hill has grown and the check after
    // it that wood was delivered.
    const uint64_t layout = Hill->Hill_Layout;
    const int32_t hill_woods = Hill->Hill_Wood_Count;
    // Compares after every tick up to the first change of layout, with 1500 ticks as the limit.
    // Running out of ticks is reported below as no growth seen.
    for (int t = 0; t < 1500 && Hill->Hill_Layout == layout; ++t) {
        Tick_Colony();
        same("after a tick");
    }
    EXPECT_GT(Hill->Hill_Wood_Count, hill_woods);
    EXPECT_NE(Hill->Hill_Layout, layout) << "no growth seen";
    Tick_Colony();
    same("after growth");
    // The second start has far less wood on the hill than the first, so a prepared layer kept from
    // the old colony would show up as leftover pieces.
    Hill->Num_Hill_Woods = 10;
    Start_Colony();
    same("after a second start");
}

// ---------------------------------------------------------------- noted tiles

// Every pixel a drawing operation writes lies in a tile it notes, whether the drawing stays on
// the buffer or leaves it.
struct Noted_Case {
    const char* name;
    std::function<void(TDirectDrawSurface&, const TPictureCollectionItem&)> draw;
};

class Noted_Tiles : public Layer_Ops, public ::testing::WithParamInterface<Noted_Case> {};

TEST_P(Noted_Tiles, HoldEveryPixelWritten) {
    TDirectDrawSurface s;
    s.Set_Size(61, 45); // not whole tiles: the last row and column are cut
    s.Fill(0x123456);
    // Cleared after the fill, so that marks made before the case's own drawing cannot cover for
    // ones it fails to make.
    s.Drawn().Clear();
    GetParam().draw(s, item);
    int written = 0;
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) {
            // A written pixel is recognised by its changed colour, so a case must draw in
            // something other than 0x123456.
            if (Rgb(s.Pixel(x, y)) == 0x123456u) continue;
            ++written;
            // Pixel coordinates divided by the tile size give the tile: with tiles of 8, pixel
            // (60, 44) is in tile (7, 5). The check goes one way; a marked tile in which nothing
            // was drawn passes.
            ASSERT_TRUE(s.Drawn().Marked(x / TDirty_Tiles::Tile_Size, y / TDirty_Tiles::Tile_Size))
                << "pixel " << x << "," << y;
        }
    EXPECT_GT(written, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, Noted_Tiles,
    ::testing::Values(
        Noted_Case{"sprite", [](auto& s, auto& i) { i.Draw(s, 13, 21, 0); }},
        Noted_Case{"sprite_across_the_corner", [](auto& s, auto& i) { i.Draw(s, 59, 44, 0); }},
        Noted_Case{"sprite_within_a_clip",
                   [](auto& s, auto& i) {
                       // The pattern covers x 5 to 8 and y 7 to 8, the clip x 6 to 7 and y 0 to 7.
                       // Of the two pixels they share, (7, 7) is the key, so the red one at (6, 7)
                       // is all that gets written.
                       i.Draw_Within(s, 5, 7, 0, TPixel_Rect{6, 0, 2, 8});
                   }},
        Noted_Case{"turned_sprite",
                   [](auto& s, auto& i) { i.Draw_Rotate(s, 30, 20, 24, 12, 0, 0.5, 0.5, 37); }},
        Noted_Case{"turned_sprite_off_the_left",
                   [](auto& s, auto& i) { i.Draw_Rotate(s, 1, 20, 24, 12, 0, 0.5, 0.5, 200); }},
        Noted_Case{"thin_line",
                   [](auto& s, auto&) {
                       auto& c = *s.Canvas();
                       c.Move_To(2, 3);
                       c.Line_To(58, 41);
                       c.Release();
                   }},
        Noted_Case{"line_leaving_the_buffer",
                   [](auto& s, auto&) {
                       auto& c = *s.Canvas();
                       // Both ends lie outside the 61 x 45 buffer while the middle crosses it, so
                       // marking has to follow the part that is visible.
                       c.Move_To(-20, 50);
                       c.Line_To(70, -3);
                       c.Release();
                   }},
        Noted_Case{"wide_line",
                   [](auto& s, auto&) {
                       auto& c = *s.Canvas();
                       c.Pen_Width = 3;
                       c.Move_To(8, 8);
                       c.Line_To(40, 9);
                       c.Release();
                   }},
        Noted_Case{"ellipse_over_the_edge",
                   [](auto& s, auto&) {
                       auto& c = *s.Canvas();
                       // The box runs to 72 and 62, beyond the right and bottom edges, where the
                       // last tiles are partial.
                       c.Ellipse(40, 30, 72, 62);
                       c.Release();
                   }},
        Noted_Case{"text",
                   [](auto& s, auto&) {
                       auto& c = *s.Canvas();
                       c.Brush_Color = clSilver;
                       c.Text_Out(3, 17, " Wood Carrier ");
                       c.Release();
                   }},
        Noted_Case{"text_off_the_left",
                   [](auto& s, auto&) {
                       auto& c = *s.Canvas();
                       c.Text_Out(-25, 40, " Egg Carrier ");
                       c.Release();
                   }},
        Noted_Case{"fill_outside", [](auto& s, auto&) { s.Fill_Outside(0, 50, 30); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Thin lines wholly on the buffer are marked along their length, not pixel by pixel: lines in
// every direction and of every slope, each pixel they plot in a marked tile.
TEST(Noted_Tiles_Line, EveryPixelOfLinesInEveryDirection) {
    TDirectDrawSurface s;
    s.Set_Size(96, 80);
    auto& c = *s.Canvas();
    uint32_t state = 12345;
    // A small generator with a fixed start, so each run tests the same 3000 lines. The unsigned
    // product wraps by definition, and the low eight bits are dropped because they repeat soonest
    // in a generator of this kind.
    auto next = [&](int n) {
        state = state * 1664525u + 1013904223u;
        return int((state >> 8) % uint32_t(n));
    };
    for (int line = 0; line < 3000; ++line) {
        s.Fill(0);
        s.Drawn().Clear();
        // The four values are drawn in the order written, since declarators are evaluated one
        // after another; reordering them changes the lines tested.
        const int x0 = next(96), y0 = next(80), x1 = next(96), y1 = next(80);
        c.Pen_Color = clWhite;
        c.Move_To(x0, y0);
        c.Line_To(x1, y1);
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 96; ++x)
                if (Rgb(s.Pixel(x, y)) != 0) {
                    ASSERT_TRUE(
                        s.Drawn().Marked(x / TDirty_Tiles::Tile_Size, y / TDirty_Tiles::Tile_Size))
                        << x0 << "," << y0 << " to " << x1 << "," << y1 << ": pixel " << x << ","
                        << y;
                }
    }
}

TEST(Noted_Tiles_Line, MarksTheTilesItCrossesNotItsBox) {
    TDirectDrawSurface s;
    s.Set_Size(800, 640);
    s.Drawn().Clear();
    auto& c = *s.Canvas();
    c.Move_To(0, 0);
    c.Line_To(99, 99);
    int marked = 0;
    for (int row = 0; row < s.Drawn().Row_Count(); ++row)
        for (int col = 0; col < s.Drawn().Column_Count(); ++col)
            marked += s.Drawn().Marked(col, row);
    // 13 tiles on the diagonal, at most three across for each tile along; the box holds 169.
    EXPECT_LE(marked, 39);
    // The end point is left out, so the last pixel is (98, 98) in tile 98 / 8 = 12, and tiles 0 to
    // 12 on the diagonal make 13.
    EXPECT_GE(marked, 13);
}

// The marked tiles come back as rectangles in rows, joined side by side and cut to the picture.
struct Runs_Case {
    const char* name;
    std::vector<TPixel_Rect> marks; // rectangles of pixels marked
    std::vector<TPixel_Rect> runs;
};

class Tile_Runs : public ::testing::TestWithParam<Runs_Case> {};

TEST_P(Tile_Runs, RowByRowFromTheLeft) {
    TDirty_Tiles tiles;
    // At 8 pixels a tile this is four columns and three rows, the last column 6 pixels wide and
    // the last row 4 high.
    tiles.Set_Size(30, 20);
    // Mark takes a left, top, right and bottom edge with the last two excluded, so a width of 1 at
    // x 9 ends at 10.
    for (const TPixel_Rect& m : GetParam().marks)
        tiles.Mark(m.x, m.y, m.x + m.Width, m.y + m.Height);
    EXPECT_EQ(tiles.Runs(), GetParam().runs);
}

// Joining works along a row only: marks over two rows come back as two rectangles of equal width,
// not one. A gap of one tile keeps runs apart, and the corner run is cut to 6 x 4. Marks wholly
// outside must vanish rather than be pulled into the nearest edge tile.
INSTANTIATE_TEST_SUITE_P(
    Table, Tile_Runs,
    ::testing::Values(
        Runs_Case{"none", {}, {}},
        Runs_Case{"one_pixel", {TPixel_Rect{9, 9, 1, 1}}, {TPixel_Rect{8, 8, 8, 8}}},
        Runs_Case{"side_by_side_joined",
                  {TPixel_Rect{1, 1, 1, 1}, TPixel_Rect{9, 2, 1, 1}},
                  {TPixel_Rect{0, 0, 16, 8}}},
        Runs_Case{"apart",
                  {TPixel_Rect{1, 1, 1, 1}, TPixel_Rect{17, 2, 1, 1}},
                  {TPixel_Rect{0, 0, 8, 8}, TPixel_Rect{16, 0, 8, 8}}},
        Runs_Case{"cut_at_the_edges", {TPixel_Rect{25, 17, 10, 10}}, {TPixel_Rect{24, 16, 6, 4}}},
        Runs_Case{"off_the_picture", {TPixel_Rect{-9, -9, 5, 5}, TPixel_Rect{40, 3, 2, 2}}, {}},
        Runs_Case{"two_rows",
                  {TPixel_Rect{0, 7, 9, 2}},
                  {TPixel_Rect{0, 0, 16, 8}, TPixel_Rect{0, 8, 16, 8}}}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace
