/*
 * Keeps one texture shared by all plates and redraws it when the profile revision differs from the
 * one last drawn, so a new name reaches every plate without assigning the texture again.
 */
#include "shell/number_plate.h"

#include <algorithm>

#include "core/reflection.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/text_texture.h"
#include "engine/render/texture.h"
#include "shell/profile.h"

namespace furrow {

void NumberPlate::OnStart() {
    // The clamp keeps a configured size usable: a width of 4000 becomes 1024 and a height of 0
    // becomes 8.
    texture_ = std::make_shared<Texture2D>(std::clamp(width, 8, 1024), std::clamp(height, 8, 512));
    for (const Ref<MeshRenderer>& ref : plates)
        if (MeshRenderer* r = ref.Get()) r->EditPropertyBlock().SetTexture("_MainTex", texture_);
    // Drawn without a revision test, since a revision still equal to the initial drawn_ of 0 would
    // never trigger OnFrame.
    Draw();
}

void NumberPlate::OnFrame() {
    if (drawn_ != profile::Revision()) Draw();
}

void NumberPlate::Draw() {
    drawn_ = profile::Revision();
    plateText = profile::PlateText(profile::StoredName());
    if (texture_) DrawTextIntoTexture(*texture_, plateText, ToColor32(ink), ToColor32(paper), 6);
}

void NumberPlate::Register() {
    RegisterType<NumberPlate>("NumberPlate")
        .Field("plates", &NumberPlate::plates)
        .Field("width", &NumberPlate::width)
        .Field("height", &NumberPlate::height)
        .Field("ink", &NumberPlate::ink)
        .Field("paper", &NumberPlate::paper)
        .Field("plateText", &NumberPlate::plateText);
}

}  // namespace furrow
