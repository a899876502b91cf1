/*
 * Matches each catalogue entry by name with an embedded BMP file, decodes it, checks its size and
 * readies it for drawing, so that the list ends up either complete and in catalogue order or
 * empty.
 */
#include "graphics/dx_image_list.h"

#include <string_view>

#include "graphics/bmp_picture.h"
#include "graphics/sprite_catalogue.h"
#include "graphics/sprite_files.h"

TDXImageList* DXImageList1 = nullptr;

namespace {
const TSprite_File* Find_File(std::string_view name) {
    for (const TSprite_File& file : Sprite_Files())
        if (name == file.Name) return &file;
    return nullptr;
}
} // namespace

TResult TDXImageList::Load_Catalogue() {
    Items.clear();
    for (const TSprite_Entry& entry : Sprite_Catalogue) {
        const TSprite_File* file = Find_File(entry.Name);
        std::optional<TPicture> picture;
        if (file) picture = Read_Bmp({file->Bytes, file->Size});
        // A file that was not found leaves picture empty, so missing, unreadable and wrongly sized
        // pictures all end here, and the sprites loaded before are dropped too.
        if (!picture || picture->Width != entry.Width || picture->Height != entry.Height) {
            Items.clear();
            return TResult::Fail(TFailure_Kind::Failed,
                                 "sprite picture missing, unreadable or of the wrong size: " +
                                     std::string(entry.Name) + ".bmp");
        }
        TPictureCollectionItem item;
        item.Name = entry.Name;
        item.Picture = std::move(*picture);
        item.PatternWidth = entry.Pattern_Width;
        item.PatternHeight = entry.Pattern_Height;
        item.Transparent = entry.Transparent;
        item.TransparentColor = entry.Transparent_Color;
        item.SystemMemory = entry.System_Memory;
        // Cuts the picture by the settings above, so it has to come after them.
        item.Prepare();
        Items.push_back(std::move(item));
    }
    return {};
}
