#pragma once
// The materials of the calculation benchmarks by identifier: a timber-frame wall's and a
// rendered concrete wall's layers, with their thermal and hygric values.
#include "materials/Material.h"

#include <map>
#include <string>
#include <string_view>

namespace kivo::bench {

class TMaterials {
public:
    TMaterials()
    {
        Add("PLASTER", 0.7, 10, 1400, 0.25);
        Add("GYPSUM", 0.25, 8, 900, 0.28);
        Add("MINWOOL", 0.035, 1, 30, 0.28);
        Add("WOODFIBRE", 0.045, 5, 160, 0.58);
        Add("OSB", 0.13, 150, 600, 0.47);
        Add("CLADDING", 0.13, 50, 450, 0.47);
        Add("CONCRETE", 2.3, 100, 2400, 0.28);
        Add("EPS", 0.031, 40, 20, 0.4);
        Add("TIMBER", 0.13, 50, 450, 0.47);
        Add("AIR", 0.025, 1, 1.2, 0.28, kAirGroup);
    }
    // A look-up valid while this object lives.
    TMaterialLookup Lookup() const
    {
        return [this](std::string_view id) -> const TMaterial* {
            const auto it = map_.find(std::string(id));
            return it == map_.end() ? nullptr : &it->second;
        };
    }

private:
    void Add(const std::string& id, double lambda, double mu, double rho, double c, int group = 0)
    {
        TMaterial& m = map_[id];
        m.Identifier = id;
        m.Lambda = lambda;
        m.MuMin = m.MuMax = mu;
        m.Density = rho;
        m.SpecificHeat = c;
        m.Group = group;
    }
    std::map<std::string, TMaterial> map_;
};

} // namespace kivo::bench
