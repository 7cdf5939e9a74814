/*
 * Draws a scene through Direct3D 7: drawScene sets the view and lights, then each mesh combines
 * its world matrix with the device's, applies its material and draws, in one call from its
 * processed vertex buffer or face by face when its materials are mixed. Device states persist from
 * one draw to the next. Material::apply can turn alpha blending on but never off, which is left to
 * the end of Mesh::draw.
 */
#include "render/render.h"

#include "assets/texture.h"

void applyFirstCameraView(IDirect3DDevice7* device, const Scene& scene)
{
    // Without a camera the view transform in force stays.
    if (scene.cameraCount == 0)
        return;
    D3DMATRIX view = deviceRecord<D3DMATRIX>(scene.cameras[0].viewMatrix);
    device->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
}

void drawScene(IDirect3DDevice7* device, Scene& scene)
{
    applyFirstCameraView(device, scene);
    applySceneLights(device, scene);
    for (uint32_t i = 0; i < scene.meshCount; ++i)
        scene.meshes[i].draw(device);
}

void applySceneLights(IDirect3DDevice7* device, Scene& scene)
{
    // Each d3dLight is sent as it stands, so its type, colour and range must have been filled
    // beforehand, as setupSceneLights does.
    for (uint32_t i = 0; i < scene.lightCount; ++i) {
        device->SetLight(i, &scene.lights[i].d3dLight);
        device->LightEnable(i, TRUE);
    }
}

void meshDrawBuffers(Mesh& mesh, IDirect3DDevice7* device)
{
    // Transforming and lighting happen here, under the device's current transforms, lights and
    // material, so all of these must be set before the call.
    mesh.processedVertexBuffer->ProcessVertices(D3DVOP_TRANSFORM | D3DVOP_CLIP | D3DVOP_LIGHT, 0, mesh.vertexCount,
                                                mesh.vertexBuffer, 0, device, 0);
    device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, mesh.processedVertexBuffer, 0, mesh.vertexCount, mesh.indices,
                                   mesh.faceCount * 3, 0);
}

void Mesh::draw(IDirect3DDevice7* device)
{
    if (!vertexBuffer || !processedVertexBuffer)
        return;
    D3DMATRIX saved;
    device->GetTransform(D3DTRANSFORMSTATE_WORLD, &saved);
    // The mesh's matrix is combined with the world transform in force rather than replacing it, so
    // a transform set by the caller moves the whole scene.
    D3DMATRIX world = deviceRecord<D3DMATRIX>(matrixMultiply(worldMatrix, deviceRecord<Matrix4>(saved)));
    device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
    if (material)
        material->apply(device);
    if (mixedMaterials != 0) {
        // Face by face from the mesh's own 32-byte vertices, whatever its buffers' layout.
        for (uint32_t f = 0; f < faceCount; ++f) {
            // A face without a material is drawn with the states left by the face before it, or by
            // the mesh's own material.
            if (Material* faceMaterial = faces[f].material)
                faceMaterial->apply(device);
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, vertices,
                                         vertexCount, indices + 3 * f, 3, 0);
        }
    } else {
        meshDrawBuffers(*this, device);
    }
    device->SetTransform(D3DTRANSFORMSTATE_WORLD, &saved);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
}

void Material::apply(IDirect3DDevice7* device)
{
    device->SetTexture(0, (flags & MaterialFlags::TextureMap) ? texture->surface : nullptr);
    // With a power of 0 the highlight factor would be 1 at every angle, so the highlight is
    // switched off instead.
    device->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, d3dMaterial.dvPower == 0.0f ? FALSE : TRUE);
    device->SetMaterial(&d3dMaterial);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, (flags & MaterialFlags::TwoSided) ? D3DCULL_NONE : D3DCULL_CCW);
    device->SetRenderState(D3DRENDERSTATE_FILLMODE,
                           (flags & MaterialFlags::Wireframe) ? D3DFILL_WIREFRAME : D3DFILL_SOLID);
    if (flags & MaterialFlags::Transparent) {
        device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
        device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
        // The colour is added to what is already drawn, and without a depth write the surface
        // can't hide anything drawn behind it later.
        device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
    } else {
        device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
    }
    // After the additive states, so a material with both ends with source-alpha blending.
    if (flags & MaterialFlags::OpacityMap) {
        // Depth writing stays as the branch above left it: on for a material with OpacityMap
        // alone, off for one that is Transparent too.
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    }
}
