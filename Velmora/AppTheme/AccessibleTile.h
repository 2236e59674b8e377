#pragma once

// A tile of a grid or strip as a screen reader sees it: a list item, selectable, selected
// while isTileSelected says so. A widget that derives from it gets that accessible
// interface once install has run (each tile's constructor calls it).
class AccessibleTile
{
public:
    virtual ~AccessibleTile() = default;
    virtual bool isTileSelected() const = 0;

    // Puts the tiles' interface factory in place, once.
    static void install();
};
