#pragma once
// The construction the drawing benchmarks draw: ten layers in three sections (insulation
// between studs, a service void with a ventilated air gap outside), and the calculated
// condensation section of its first section in a cold climate.
#include "calculation/Glaser.h"
#include "calculation/SurfaceResistance.h"
#include "materials/ConstructionText.h"

#include <map>
#include <stdexcept>
#include <string>

namespace kivo::bench {

class TDiagramFixture {
public:
    TConstruction Construction;
    TGlaserSection Glaser;
    int Month = 1;

    TDiagramFixture()
    {
        Add("PLASTER", 0.7, 10, 13);
        Add("GYPSUM", 0.25, 8, 13);
        Add("MINWOOL", 0.035, 1, 5);
        Add("WOODFIBRE", 0.045, 5, 5);
        Add("OSB", 0.13, 150, 4);
        Add("CLADDING", 0.13, 50, 4);
        Add("TIMBER", 0.13, 50, 4);
        Add("FOIL", 0.2, 50000, 2);
        Add("AIR", 0.025, 1, kAirGroup);
        const TMaterialLookup lookup = [this](std::string_view id) -> const TMaterial* {
            const auto it = map_.find(std::string(id));
            return it == map_.end() ? nullptr : &it->second;
        };
        const char* text =
            "002[:0.01@PLASTER;0.0125@GYPSUM;0.0002@FOIL;0.03@MINWOOL;0.0125@GYPSUM;0.1@MINWOOL;0.1@MINWOOL;"
            "0.04@WOODFIBRE;0.03@AIR(ASLE750);0.024@CLADDING;]"
            "[RP=0.12:0.01@PLASTER;0.0125@GYPSUM;0.0002@FOIL;0.03@TIMBER;0.0125@GYPSUM;0.2@TIMBER;"
            "0.04@WOODFIBRE;0.03@AIR(ASLE750);0.024@CLADDING;]"
            "[RP=0.05:0.01@PLASTER;0.0125@GYPSUM;0.0002@FOIL;0.03@MINWOOL(OIH);0.0125@GYPSUM;0.2@OSB;]";
        if (!TextToSections(lookup, text, Construction.Sections) || Construction.Sections.size() != 3)
            throw std::runtime_error("benchmark construction does not parse");
        TMonthlyConditions c;
        const double te[] = {-8, -6, 0, 5, 10, 14, 16, 16, 12, 6, 0, -5};
        for (size_t m = 1; m <= 12; ++m) {
            c.Ti[m] = 20, c.Te[m] = te[m - 1], c.HRi[m] = 0.6, c.HRe[m] = 0.85;
        }
        TMatSection section = Construction.Sections[0];
        RunGlaser(section, envagExterior, envtypeWall, normIso, c, Glaser);
    }

private:
    void Add(const std::string& id, double lambda, double mu, int group)
    {
        TMaterial& m = map_[id];
        m.Identifier = id;
        m.Lambda = lambda;
        m.MuMin = m.MuMax = mu;
        m.Group = group;
    }
    std::map<std::string, TMaterial> map_;
};

} // namespace kivo::bench
