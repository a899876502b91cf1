#pragma once
#include <string>
#include <vector>

#include "graphics/picture_collection_item.h"

// The sprite list.
class TDXImageList {
  public:
    std::vector<TPictureCollectionItem> Items;

    // Loads the sprites built into the program; false (and an empty list)
    // when a picture is missing or does not match its catalogue entry.
    bool Load_Catalogue(std::string* error = nullptr);
};

// The one sprite list the simulation draws from; null draws nothing.
extern TDXImageList* DXImageList1;
