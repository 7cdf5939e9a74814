// Loading a 3DS scene: a counting pass, the element arrays allocated with exactly the
// counts found, a filling pass, then linking (normals, index lists, materials, prepared
// tracks, node hierarchy).
#pragma once

#include "assets/datapack.h"
#include "scene3ds/scene.h"

#include <cstddef>

// Reads the `size` bytes of 3DS data at `data` into the empty `scene`. 1 on success, 0
// when the element arrays cannot be allocated; a damaged file loads as far as it can be
// read, and nothing is read outside the bytes.
int loadSceneFromBytes(const unsigned char* data, size_t size, Scene& scene);

// A loose .3ds file, read whole into memory; 0 also when it cannot be opened.
int loadSceneFile(const char* path, Scene& scene);

// The pack entry `entryName` of the pack `packPath`, read whole into memory; 0 also when
// it cannot be opened.
int loadScene(const char* packPath, const PackEntry* directory, const char* entryName,
              Scene& scene);
