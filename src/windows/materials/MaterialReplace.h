#pragma once
// The replacement dialog: shows the material to replace, lets the user choose the one
// that replaces it (the material chooser without thickness) and whether to replace it in
// the focused section only or in the whole construction.
#include "translation/Translater.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QRadioButton;

namespace kivo {

class TMaterial;

// TfmMaterialReplace: the replacement of a layer's material. The class keeps its form name, from which the window's object names
// and translation keys come.
class TfmMaterialReplace : public QDialog, public TTranslateEvents {
    Q_OBJECT
public:
    TfmMaterialReplace(const TMaterial* old, QWidget* parent = nullptr);
    // Sets the replacement (as the chooser does); Ok is enabled only when it differs from the old one.
    void SetReplacement(const TMaterial* material);
    const TMaterial* Replacement() const { return New; }
    // True when "dans toute la construction" is chosen.
    bool Everywhere() const;
    void SetEverywhere(bool everywhere);

    void AfterTranslate(int language) override;

private:
    void Choose();
    void ShowNames();

    const TMaterial* Old;
    const TMaterial* New = nullptr;
    QLabel* OldName = nullptr;
    QLabel* NewName = nullptr;
    QLabel* Warning = nullptr;
    QRadioButton* InSection = nullptr;
    QRadioButton* InAll = nullptr;
    QPushButton* OkButton = nullptr;
};

// The dialog over `parent`; answers the replacement (null on Cancel) and where it applies.
const TMaterial* ChooseReplacement(QWidget* parent, const TMaterial* old, bool& everywhere);

} // namespace kivo
