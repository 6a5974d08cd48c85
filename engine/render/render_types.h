// Registration of the render components and the procedural meshes.
#pragma once

namespace furrow {

// Camera, Light, RenderEnvironment, MeshFilter, MeshRenderer, TerrainRenderer with the
// reflection registry. Safe to call more than once.
void RegisterRenderTypes();

// Procedural meshes in MeshLibrary (all unit-sized, centred on the origin unless noted):
// "box" (1 m cube), "plane" (10 × 10 m facing +y, 10 × 10 cells), "cylinder" (radius 0.5,
// height 2, along y), "sphere" (radius 0.5), "cone" (radius 0.5, height 1, base at y = 0),
// "wheel" (tyre radius 0.5, width 0.35, axle along x, with tread blocks and a rim; vertex
// coloured), "tree" (trunk and crown, 4 m tall, base at y = 0; vertex coloured).
void RegisterMeshBuilders();

}  // namespace furrow
