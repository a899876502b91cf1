#pragma once
#include <string>
#include <vector>

#include "graphics/picture_collection_item.h"
#include "world/result.h"

// The sprite list.
class TDXImageList {
  public:
    std::vector<TPictureCollectionItem> Items;

    // Loads the sprites built into the program; fails (and leaves the list empty) when a
    // picture is missing or does not match its catalogue entry.
    TResult Load_Catalogue();
};

// The one sprite list the simulation draws from; null draws nothing.
extern TDXImageList* DXImageList1;
