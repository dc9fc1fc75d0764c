/*
 * Passes VectorSprite_Render to the sprite code as its vector renderer.
 */
#include "Top/Quillon_Vector.h"

#include "Files/Sprite/Sprite_Draw.h"
#include "Files/Sprite/Sprite_Vector.h"

void Quillon_InstallVectorSprites() { Sprite_SetVectorRenderer(VectorSprite_Render); }
