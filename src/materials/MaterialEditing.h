#pragma once
// What the material window needs to create and edit homogeneous materials of the
// user's custom library: the description of a new, duplicated or existing material,
// the check that enables saving, and which materials the user may change.
#include "materials/MaterialList.h"

namespace kivo {

// A new material: empty names (one per language), source "Custom", the given group,
// every value 0 but the emissivity 0.9, no life-cycle category.
TSimpleMaterialDesc NewMaterialDesc(int group, std::size_t languages);
// A new material with empty names that copies group, density, λ, heat capacity, μ min and
// max, emissivity, fixed thickness and life-cycle category of another.
TSimpleMaterialDesc DuplicateMaterialDesc(const TMaterial& material, std::size_t languages);
// The description of an existing material (its names and values; Material set to it).
TSimpleMaterialDesc MaterialDesc(TMaterial& material);
// True when a description may be saved: a group below 18, at least one name that is not
// blank, and (developer mode, or λ, μ min and μ max all above 0).
bool CanSaveMaterial(const TSimpleMaterialDesc& desc, bool developerMode);
// True when the user may change the material: a homogeneous entry held by a writable
// library and not marked read-only; catalogue materials only in developer mode.
bool IsMaterialEditable(const TMaterialList& library, const TMaterial& material);

} // namespace kivo
