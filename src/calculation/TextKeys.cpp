#include "calculation/TextKeys.h"

namespace kivo {

std::vector<std::string> CalculationTextKeys()
{
    std::vector<std::string> keys{"fld_Norme", "against_0_Enveloppe", "against_1_Enveloppe", "against_others",
                                  "DepthEnv"};
    for (const char* manual : {"envroof", "EnvFloor", "EnvWall", "glsrisk_never", "glsrisk_ok", "glsrisk_ko",
                               "glsrisk_hint", "Layer", "Interface", "Layers", "Material", "Thickness", "Month",
                               "MonthlyResults", "numDays", "CondensationZI",
                               "DiagramVapourPressure", "DiagramSaturationPressure", "DiagramTemperature"})
        keys.push_back(std::string("manual_") + manual);
    for (int m = 1; m <= 12; ++m)
        keys.push_back("manual_Month" + std::to_string(m));
    return keys;
}

} // namespace kivo
