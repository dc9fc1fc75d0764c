/*
 * Connects the 3D primitive builder to the texture table's lookup.
 */
#include "Top/Quillon_D3D.h"

#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_Texture.h"

void Quillon_InstallD3D() { GR_3D_SetTextures(GR_Texture_PrimitiveTextures()); }
