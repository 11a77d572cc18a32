#pragma once
// The climate edit window: the descriptive texts of a user climate (country, station
// name, state, climate region, situation) and its monthly values (temperature,
// irradiance on the horizontal and the four facades, humidity-set temperature and
// relative humidity). OK saves the climate into its file.
#include "climates/Meteo.h"
#include "translation/Translater.h"

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace kivo {

// TfmMeteoEdit: the climate edit window. The class keeps its form name, from which the window's object names
// and translation keys come.
class TfmMeteoEdit : public QDialog, public TTranslateEvents {
    Q_OBJECT
public:
    explicit TfmMeteoEdit(TMeteo& climate, QWidget* parent = nullptr);
    void AfterTranslate(int language) override;

    // True when a text or a monthly value differs from the climate's.
    bool Changed() const;
    // The monthly values as edited.
    const TMeteoData& EditedData() const { return Data; }

private:
    void Build();
    void ShowValues();
    void AnyChange();
    void CellEdited(int row, int column);
    void Confirm();
    void FillGrid();

    // The user's version of a climate that another program changed too: asks whether it
    // is saved as a new climate (named as a copy) and adds it to the list when so.
    void OfferCopy(std::unique_ptr<TMeteo> mine);

    TMeteo& Climate;
    TMeteoData Data;
    bool Filling = false;
    QLineEdit* edCountry = nullptr;
    QLineEdit* edCity = nullptr;
    QLineEdit* edState = nullptr;
    QLineEdit* edClimRegion = nullptr;
    QLineEdit* edSituation = nullptr;
    QLabel* laTe_min = nullptr;
    QLabel* laTem = nullptr;
    QLabel* laLatitude = nullptr;
    QLabel* laLongitude = nullptr;
    QLabel* laAltitude = nullptr;
    QTableWidget* Grid = nullptr;
    QPushButton* OkButton = nullptr;
};

// Opens the edit window on a climate of the data module's list; true when the user
// confirmed (the climate is then changed, made a user climate and saved).
bool EditMeteo(QWidget* parent, TMeteo& climate);

} // namespace kivo
