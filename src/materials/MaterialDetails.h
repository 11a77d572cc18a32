#pragma once
// The details page of a material in the material search window: a rich-text page (the
// subset of HTML a text browser shows) built from the material's full database record —
// title, documents, countries with their sale dates, labels, one block per property
// group listing only the values present, and the identifiers at the end.
#include "materials/MatDBRecords.h"
#include "translation/TextLookup.h"

#include <functional>
#include <string>
#include <string_view>

namespace kivo {

class TMaterial;

struct TMaterialDetailsTexts {
    TTextLookup Dict = FrenchDefaults(); // dictionary look-up (key, French default)
    std::string LanguageCode = "fr";     // the documents' language filter and the names
    char DecimalSeparator = '.';
    // The life-cycle category name of a "KBOB_eq" identifier; empty when unknown.
    std::function<std::string(std::string_view kbobEq)> LcaName;
};

// Text with "&", "<", ">" and '"' written as entities.
std::string HtmlEscape(std::string_view text);
// A link's address: one without "://" gets "http://" in front.
std::string LinkAddress(std::string_view href);
// The dictionary key of a layer property's label ("BTK_" + the property name).
std::string PropertyKey(TLayerRecord kind, std::string_view prop);
// The page of a material under its title (the display name). Images of the documents use the kind number as source
// ("0" other, "1" PDF); the caller supplies the pictures.
std::string MaterialDetailsHtml(const TMaterial& material, std::string_view title, const TMaterialDetailsTexts& texts);

} // namespace kivo
