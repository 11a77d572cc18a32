#include "windows/materials/MaterialReplace.h"

#include "app/Varomel.h"
#include "materials/MaterialFilter.h"
#include "materials/MaterialList.h"
#include "windows/materials/MaterialSearch.h"
#include "windows/shared/UiText.h"
#include "windows/shared/WindowTranslation.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kivo {
namespace {

int NameLanguage()
{
    if (dmVaromel == nullptr)
        return 0;
    const auto& codes = dmVaromel->Materials().LanguageCodes();
    const auto it = std::find(codes.begin(), codes.end(), dmVaromel->Translater().CurrentLanguageCode());
    return it == codes.end() ? 0 : static_cast<int>(it - codes.begin());
}

} // namespace

TfmMaterialReplace::TfmMaterialReplace(const TMaterial* old, QWidget* parent) : QDialog(parent), Old(old)
{
    setObjectName(QStringLiteral("fmMaterialReplace"));
    setWindowTitle(QStringLiteral("Remplacement de materiaux"));
    auto* layout = new QVBoxLayout(this);
    auto* oldCaption = new QLabel(QStringLiteral("Matériel à remplacer:"), this);
    oldCaption->setObjectName(QStringLiteral("la__ReplacedMaterial"));
    OldName = new QLabel(this);
    OldName->setObjectName(QStringLiteral("laOldMaterial"));
    auto* choose = new QPushButton(QStringLiteral("Matériel remplacé par..."), this);
    choose->setObjectName(QStringLiteral("bb__ReplaceBy"));
    NewName = new QLabel(this);
    NewName->setObjectName(QStringLiteral("laNewMaterial"));
    Warning = new QLabel(QStringLiteral("Attention: les anciennes épaisseurs seront adapté à celle de ce matériel"), this);
    Warning->setObjectName(QStringLiteral("la__ThicknessWarning"));
    Warning->setStyleSheet(QStringLiteral("color: #a00000"));
    auto* where = new QGroupBox(QStringLiteral("Remplacer ce matériel:"), this);
    where->setObjectName(QStringLiteral("gb__ReplaceWhere"));
    auto* whereLayout = new QVBoxLayout(where);
    InSection = new QRadioButton(QStringLiteral("dans la section courante uniquement"), where);
    InSection->setObjectName(QStringLiteral("rb__ReplaceInSection"));
    InAll = new QRadioButton(QStringLiteral("dans toute la construction"), where);
    InAll->setObjectName(QStringLiteral("rb__ReplaceEverywhere"));
    InAll->setChecked(true);
    whereLayout->addWidget(InSection);
    whereLayout->addWidget(InAll);
    layout->addWidget(oldCaption);
    layout->addWidget(OldName);
    layout->addWidget(choose);
    layout->addWidget(NewName);
    layout->addWidget(Warning);
    layout->addWidget(where);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OkButton = new QPushButton(QStringLiteral("&OK"), this);
    OkButton->setObjectName(QStringLiteral("bb__Ok"));
    auto* cancel = new QPushButton(QStringLiteral("&Annuler"), this);
    cancel->setObjectName(QStringLiteral("bb__Cancel"));
    buttons->addWidget(OkButton);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(choose, &QPushButton::clicked, this, &TfmMaterialReplace::Choose);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    TranslateForm(this);
    ShowNames();
}

void TfmMaterialReplace::Choose()
{
    const TMaterial* chosen = New != nullptr ? New : Old;
    double thickness = 0;
    if (ChooseMaterial(this, chosen, thickness, true))
        SetReplacement(chosen);
}

void TfmMaterialReplace::SetReplacement(const TMaterial* material)
{
    New = material;
    ShowNames();
}

bool TfmMaterialReplace::Everywhere() const { return InAll->isChecked(); }

void TfmMaterialReplace::SetEverywhere(bool everywhere) { (everywhere ? InAll : InSection)->setChecked(true); }

void TfmMaterialReplace::ShowNames()
{
    const int language = NameLanguage();
    OldName->setText(Old != nullptr ? Q(MaterialDisplayName(*Old, language)) : QStringLiteral("---"));
    NewName->setText(New != nullptr ? Q(MaterialDisplayName(*New, language)) : QStringLiteral("???"));
    Warning->setVisible(New != nullptr && New->Thickness != 0 && (Old == nullptr || New->Thickness != Old->Thickness));
    OkButton->setEnabled(New != nullptr && New != Old);
}

void TfmMaterialReplace::AfterTranslate(int) { ShowNames(); }

const TMaterial* ChooseReplacement(QWidget* parent, const TMaterial* old, bool& everywhere)
{
    TfmMaterialReplace dialog(old, parent);
    dialog.SetEverywhere(everywhere);
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    everywhere = dialog.Everywhere();
    return dialog.Replacement();
}

} // namespace kivo
