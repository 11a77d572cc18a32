#include "materials/ConstructionEdit.h"

#include <algorithm>
#include <utility>

namespace kivo {
namespace {

bool IsAir(const TLayer& layer) { return layer.Material != nullptr && layer.Material->IsAirLayer(); }

// The corrections name layers of the main section by index: an edit there moves them
// with their layer (a deleted one falls back to the thickest insulating layer, -1).
template <class NewIndex>
void FollowCorrectionLayers(TMatSections& sections, int section, NewIndex newIndex)
{
    if (section != 0 || sections.empty())
        return;
    TUCorrections& c = sections.front().Corrections;
    for (int* layer : {&c.AirVoidLayer, &c.FastenerLayer, &c.RoofLayer})
        if (*layer >= 0)
            *layer = newIndex(*layer);
}
void LayerInserted(TMatSections& sections, TLayerPos at)
{
    FollowCorrectionLayers(sections, at.Section, [&](int i) { return i >= at.Layer ? i + 1 : i; });
}
void LayerRemoved(TMatSections& sections, TLayerPos at)
{
    FollowCorrectionLayers(sections, at.Section, [&](int i) { return i == at.Layer ? -1 : i > at.Layer ? i - 1 : i; });
}

TLayer NewLayer(const TMaterial* material, double thickness)
{
    TLayer layer;
    layer.Material = material;
    layer.Thickness = thickness;
    return layer;
}

// Options that do not fit the layer's material go.
void ResetOptions(TLayer& layer)
{
    if (IsAir(layer))
        layer.Options = 0;
    else
        layer.AirOption = 0;
}

TLayer& LayerAt(TMatSections& sections, TLayerPos pos)
{
    return sections[static_cast<std::size_t>(pos.Section)].Layers[static_cast<std::size_t>(pos.Layer)];
}

int LayerCount(const TMatSections& sections, int s) { return static_cast<int>(sections[static_cast<std::size_t>(s)].Layers.size()); }

TLayers& LayersOf(TMatSections& sections, int s) { return sections[static_cast<std::size_t>(s)].Layers; }

// An air layer whose material is meant to be ventilated takes the material's class, unless
// that is a slightly ventilated class other than the one the construction already uses.
TLayerPos ApplyVentilation(TMatSections& sections, TLayerPos pos)
{
    if (pos.Section < 0 || pos.Layer < 0)
        return pos;
    TLayer& layer = LayerAt(sections, pos);
    const std::uint8_t wanted = IsAir(layer) ? MeantVentilation(*layer.Material) : 0;
    if (wanted == 0 || wanted > kAirOptionWellVentilated)
        return pos;
    const std::uint8_t used = UsedVentClass(sections, pos);
    if (wanted == kAirOptionWellVentilated || used == 0 || used == wanted)
        layer.AirOption = wanted;
    return pos;
}

} // namespace

bool ValidPos(const TMatSections& sections, TLayerPos pos)
{
    if (pos.Section < 0 || pos.Section >= static_cast<int>(sections.size()))
        return false;
    return pos.Layer < 0 ? pos.Layer == -1 : pos.Layer < LayerCount(sections, pos.Section);
}

double SectionThickness(const TMatSection& section)
{
    double total = 0;
    double pendingAir = 0;
    bool solidBefore = false;
    for (const TLayer& layer : section.Layers) {
        if (layer.Material == nullptr)
            continue;
        const double d = EffectiveThickness(layer);
        if (IsAir(layer)) {
            if (solidBefore)
                pendingAir += d;
            continue;
        }
        total += d + pendingAir;
        pendingAir = 0;
        solidBefore = true;
    }
    return total;
}

void NormaliseSections(TMatSections& sections)
{
    // Section 0 keeps a stored weight other than 1 (a wall stored as 85 % + 15 % must give
    // the same U in the editor as everywhere else); the editor only refuses to change it.
    if (sections.empty())
        sections.emplace_back();
}

TLayerPos AppendLayer(TMatSections& sections, int section, const TMaterial* material, double thickness)
{
    if (material == nullptr)
        return {};
    if (sections.empty()) {
        NormaliseSections(sections);
        section = 0;
    }
    if (section < 0 || section >= static_cast<int>(sections.size()))
        return {};
    LayersOf(sections, section).push_back(NewLayer(material, thickness));
    return ApplyVentilation(sections, {section, LayerCount(sections, section) - 1});
}

TLayerPos InsertLayer(TMatSections& sections, TLayerPos before, const TMaterial* material, double thickness)
{
    if (material == nullptr || !ValidPos(sections, before) || before.Layer < 0)
        return {};
    TLayers& layers = LayersOf(sections, before.Section);
    layers.insert(layers.begin() + before.Layer, NewLayer(material, thickness));
    LayerInserted(sections, before);
    return ApplyVentilation(sections, before);
}

bool ChangeLayer(TMatSections& sections, TLayerPos pos, const TMaterial* material, double thickness)
{
    if (material == nullptr || !ValidPos(sections, pos) || pos.Layer < 0)
        return false;
    TLayer& layer = LayersOf(sections, pos.Section)[static_cast<std::size_t>(pos.Layer)];
    layer.Material = material;
    layer.Thickness = thickness;
    ResetOptions(layer);
    ApplyVentilation(sections, pos);
    return true;
}

bool SetLayerThickness(TMatSections& sections, TLayerPos pos, double thickness)
{
    if (!ValidPos(sections, pos) || pos.Layer < 0 || !(thickness > 0))
        return false;
    TLayer& layer = LayersOf(sections, pos.Section)[static_cast<std::size_t>(pos.Layer)];
    if (layer.Material != nullptr && layer.Material->Thickness > 0)
        return false;
    layer.Thickness = thickness;
    return true;
}

TLayerPos DeleteLayer(TMatSections& sections, TLayerPos pos)
{
    if (!ValidPos(sections, pos) || pos.Layer < 0)
        return pos;
    TLayers& layers = LayersOf(sections, pos.Section);
    layers.erase(layers.begin() + pos.Layer);
    LayerRemoved(sections, pos);
    const int count = static_cast<int>(layers.size());
    if (count == 0)
        return {pos.Section, -1};
    return {pos.Section, pos.Layer < count ? pos.Layer : count - 1};
}

TLayerPos MoveLayer(TMatSections& sections, TLayerPos pos, int direction)
{
    if (!ValidPos(sections, pos) || pos.Layer < 0 || direction == 0)
        return pos;
    TLayers& layers = LayersOf(sections, pos.Section);
    const int count = static_cast<int>(layers.size());
    TLayer moved = layers[static_cast<std::size_t>(pos.Layer)];
    layers.erase(layers.begin() + pos.Layer);
    int to = pos.Layer + (direction < 0 ? -1 : 1);
    if (to < 0)
        to = count - 1; // the first layer inwards becomes the last
    else if (to >= count)
        to = 0; // the last layer outwards becomes the first
    layers.insert(layers.begin() + to, std::move(moved));
    FollowCorrectionLayers(sections, pos.Section, [&](int i) {
        if (i == pos.Layer)
            return to;
        const int shifted = i > pos.Layer ? i - 1 : i; // out at pos, in at to
        return shifted >= to ? shifted + 1 : shifted;
    });
    return {pos.Section, to};
}

TLayerPos DropLayer(TMatSections& sections, TLayerPos dragged, TLayerPos onto, bool move)
{
    if (!ValidPos(sections, dragged) || dragged.Layer < 0 || !ValidPos(sections, onto))
        return {};
    if (move && dragged == onto)
        return {};
    const TLayer copy = LayersOf(sections, dragged.Section)[static_cast<std::size_t>(dragged.Layer)];
    TLayers& target = LayersOf(sections, onto.Section);
    const int at = onto.Layer < 0 ? 0 : onto.Layer + 1;
    target.insert(target.begin() + at, copy);
    TLayerPos result{onto.Section, at};
    // A layer moved within the main section keeps the corrections that name it.
    const bool follows = move && dragged.Section == 0 && onto.Section == 0;
    const TUCorrections before = sections.front().Corrections;
    LayerInserted(sections, result);
    if (move) {
        // The original sits one place further down when the copy went in before it.
        TLayerPos original = dragged;
        if (original.Section == onto.Section && at <= original.Layer)
            ++original.Layer;
        TLayers& source = LayersOf(sections, original.Section);
        source.erase(source.begin() + original.Layer);
        LayerRemoved(sections, original);
        if (original.Section == result.Section && original.Layer < result.Layer)
            --result.Layer;
    }
    if (follows) {
        TUCorrections& c = sections.front().Corrections;
        for (auto [now, was] : {std::pair{&c.AirVoidLayer, before.AirVoidLayer}, std::pair{&c.FastenerLayer, before.FastenerLayer},
                                std::pair{&c.RoofLayer, before.RoofLayer}})
            if (was == dragged.Layer)
                *now = result.Layer;
    }
    return result;
}

TLayerPos AddSection(TMatSections& sections, const TMaterial* material, double thickness)
{
    if (material == nullptr)
        return {};
    TMatSection section;
    section.Layers.push_back(NewLayer(material, thickness));
    sections.push_back(std::move(section));
    NormaliseSections(sections);
    return ApplyVentilation(sections, {static_cast<int>(sections.size()) - 1, 0});
}

int DuplicateSection(TMatSections& sections, int section)
{
    if (!ValidPos(sections, {section, -1}))
        return -1;
    TMatSection copy;
    copy.Layers = sections[static_cast<std::size_t>(section)].Layers;
    copy.Proportion = sections[static_cast<std::size_t>(section)].Proportion;
    copy.Offset = sections[static_cast<std::size_t>(section)].Offset;
    sections.push_back(std::move(copy));
    return static_cast<int>(sections.size()) - 1;
}

bool DeleteSection(TMatSections& sections, int section)
{
    if (section <= 0 || section >= static_cast<int>(sections.size()))
        return false;
    sections.erase(sections.begin() + section);
    return true;
}

bool SetSectionProportion(TMatSections& sections, int section, double proportion)
{
    if (section <= 0 || section >= static_cast<int>(sections.size()))
        return false;
    sections[static_cast<std::size_t>(section)].Proportion = proportion;
    return true;
}

double SectionAreaShare(const TMatSections& sections, int section)
{
    if (section < 0 || section >= static_cast<int>(sections.size()))
        return 0;
    double total = 0;
    for (const TMatSection& s : sections)
        total += std::max(0.0, s.Proportion);
    const double own = std::max(0.0, sections[static_cast<std::size_t>(section)].Proportion);
    return total > 0 ? own / total : 0;
}

double ProportionForShare(const TMatSections& sections, int section, double share)
{
    if (section <= 0 || section >= static_cast<int>(sections.size()) || !(share >= 0) || !(share < 1))
        return -1;
    double others = 0;
    for (std::size_t s = 0; s < sections.size(); ++s)
        if (s != static_cast<std::size_t>(section))
            others += std::max(0.0, sections[s].Proportion);
    // own / (others + own) = share
    return share * others / (1 - share);
}

std::vector<TLayerPos> StillAirMeantVentilated(const TMatSections& sections)
{
    std::vector<TLayerPos> found;
    for (int s = 0; s < static_cast<int>(sections.size()); ++s)
        for (int l = 0; l < LayerCount(sections, s); ++l) {
            const TLayer& layer = sections[static_cast<std::size_t>(s)].Layers[static_cast<std::size_t>(l)];
            if (IsAir(layer) && layer.AirOption == 0 && MeantVentilation(*layer.Material) != 0)
                found.push_back({s, l});
        }
    return found;
}

bool SetSectionOffset(TMatSections& sections, int section, double offset)
{
    if (section <= 0 || section >= static_cast<int>(sections.size()))
        return false;
    sections[static_cast<std::size_t>(section)].Offset = offset;
    return true;
}

int ReplaceMaterial(TMatSections& sections, int section, const TMaterial* from, const TMaterial* to)
{
    if (from == nullptr || to == nullptr || from == to)
        return 0;
    int changed = 0;
    for (int s = 0; s < static_cast<int>(sections.size()); ++s) {
        if (section >= 0 && s != section)
            continue;
        for (int l = 0; l < LayerCount(sections, s); ++l) {
            TLayer& layer = LayerAt(sections, {s, l});
            if (layer.Material != from)
                continue;
            layer.Material = to;
            if (to->Thickness > 0)
                layer.Thickness = to->Thickness;
            ResetOptions(layer);
            ApplyVentilation(sections, {s, l});
            ++changed;
        }
    }
    return changed;
}

std::uint8_t UsedVentClass(const TMatSections& sections, TLayerPos except)
{
    for (int s = 0; s < static_cast<int>(sections.size()); ++s)
        for (int l = 0; l < LayerCount(sections, s); ++l) {
            if (TLayerPos{s, l} == except)
                continue;
            const std::uint8_t o = sections[static_cast<std::size_t>(s)].Layers[static_cast<std::size_t>(l)].AirOption;
            if (o >= 1 && o <= 3)
                return o;
        }
    return 0;
}

bool SetAirOption(TMatSections& sections, TLayerPos pos, std::uint8_t option)
{
    if (!ValidPos(sections, pos) || pos.Layer < 0 || option > kAirOptionWellVentilated)
        return false;
    TLayer& layer = LayersOf(sections, pos.Section)[static_cast<std::size_t>(pos.Layer)];
    if (!IsAir(layer))
        return false;
    if (option >= 1 && option <= 3) {
        const std::uint8_t used = UsedVentClass(sections, pos);
        if (used != 0 && used != option)
            return false;
    }
    layer.AirOption = option;
    return true;
}

bool SetLayerOption(TMatSections& sections, TLayerPos pos, std::uint8_t bit, bool on)
{
    if (!ValidPos(sections, pos) || pos.Layer < 0)
        return false;
    TLayer& layer = LayersOf(sections, pos.Section)[static_cast<std::size_t>(pos.Layer)];
    if (bit != loNR && IsAir(layer))
        return false;
    if (bit != loIH && bit != loNR && bit != loSP && bit != loSN)
        return false;
    if (on) {
        layer.Options |= bit;
        if (bit == loSP)
            layer.Options &= static_cast<std::uint8_t>(~loSN);
        else if (bit == loSN)
            layer.Options &= static_cast<std::uint8_t>(~loSP);
    } else {
        layer.Options &= static_cast<std::uint8_t>(~bit);
    }
    return true;
}

TLayerPos ImportSections(TMatSections& sections, const TMatSections& imported, int into)
{
    if (imported.empty())
        return {};
    NormaliseSections(sections);
    std::size_t next = 0;
    TLayerPos first;
    if (sections.back().Layers.empty() && into >= 0 && into < static_cast<int>(sections.size())) {
        TMatSection& target = sections[static_cast<std::size_t>(into)];
        const TMatSection& source = imported.front();
        target.Layers.insert(target.Layers.end(), source.Layers.begin(), source.Layers.end());
        target.Proportion = source.Proportion;
        target.Offset = source.Offset;
        first = {into, -1};
        next = 1;
    }
    for (; next < imported.size(); ++next) {
        TMatSection section;
        section.Layers = imported[next].Layers;
        section.Proportion = imported[next].Proportion;
        section.Offset = imported[next].Offset;
        sections.push_back(std::move(section));
        if (first.Section < 0)
            first = {static_cast<int>(sections.size()) - 1, -1};
    }
    NormaliseSections(sections);
    return first;
}

} // namespace kivo
