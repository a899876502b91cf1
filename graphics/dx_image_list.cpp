/*
 * Fills the sprite list from the built-in catalogue, checking each picture's size and cutting it
 * into patterns before it joins the list.
 */
#include "graphics/dx_image_list.h"

#include <QFile>

#include "graphics/sprite_catalogue.h"

TDXImageList* DXImageList1 = nullptr;

TResult TDXImageList::Load_Catalogue() {
    Items.clear();
    for (const TSprite_Entry& entry : Sprite_Catalogue) {
        const QString path = QStringLiteral(":/graphics/sprites/%1.bmp").arg(entry.Name);
        TPictureCollectionItem item;
        item.Name = entry.Name;
        item.Picture = QImage(path);
        if (item.Picture.isNull() || item.Picture.width() != entry.Width ||
            item.Picture.height() != entry.Height) {
            // Sprites already loaded go too, so the list is never left half filled.
            Items.clear();
            return TResult::Fail(TFailure_Kind::Failed,
                                 "sprite picture missing or of the wrong size: " +
                                     path.toStdString());
        }
        item.PatternWidth = entry.Pattern_Width;
        item.PatternHeight = entry.Pattern_Height;
        item.Transparent = entry.Transparent;
        item.TransparentColor = entry.Transparent_Color;
        item.SystemMemory = entry.System_Memory;
        // Cuts the patterns from the picture and settings assigned above, so it has to come after
        // them.
        item.Prepare();
        Items.push_back(std::move(item));
    }
    return {};
}
