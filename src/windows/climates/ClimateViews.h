#pragma once
// What the climate windows share: number texts in the user's locale, the monthly grid
// of a climate (temperature, irradiance on the horizontal and the four facades,
// humidity set) and the monthly chart of temperature, relative humidity and irradiance.
#include "climates/Meteo.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <string_view>

namespace kivo {

// FormatDec / FormatSig with the user's decimal separator.
QString FormatDecText(std::string_view zeroText, int n, double x);
QString FormatSigText(int n, std::string_view zeroText, double x);
// A latitude, longitude or altitude with one decimal; "---" when unknown (or 0).
QString PositionText(double value);
// The name of month 1..12 in the current language.
QString MonthNameText(int month);

// The twelve months of a climate: month, Te, GH, GS, GE, GN, GW, humidity-set
// temperature and relative humidity in %.
class TMonthlyClimateModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn { mcMonth, mcTe, mcGH, mcGS, mcGE, mcGN, mcGW, mcHumTe, mcHumHr, mcColumnCount };
    // ZeroAsDashes: the wizard's form, where a value of 0 (nothing generated) shows "---";
    // otherwise the list's, one decimal with "0" for zero.
    enum TStyle { ZeroAsZero, ZeroAsDashes };
    explicit TMonthlyClimateModel(TStyle style, QObject* parent = nullptr);

    // Shows the values (a copy); null empties the grid.
    void SetClimateData(const TMeteoData* data);
    // The column titles from the dictionary ("manual_" + title).
    void Retranslate();
    // The value behind a cell (month 1..12 = row + 1), in the shown unit (% for humidity).
    static double CellValue(const TMeteoData& data, int row, int column);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    TStyle Style;
    bool HasData = false;
    TMeteoData Data;
    QStringList Titles;
    QStringList Months;
};

// The monthly chart: irradiance as bars (global horizontal and south facade, W/m²,
// left axis), air temperature as a line (°C, its own axis on the right) and relative
// humidity as a line (%, outer right axis).
class TMeteoChart : public QWidget {
    Q_OBJECT
public:
    explicit TMeteoChart(QWidget* parent = nullptr);
    // Shows the values (a copy); null shows an empty frame.
    void SetClimateData(const TMeteoData* data);
    bool HasClimateData() const { return HasData; }
    QSize sizeHint() const override { return {520, 300}; }
    QSize minimumSizeHint() const override { return {320, 200}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool HasData = false;
    TMeteoData Data;
};

// The monthly column titles and their French defaults: "Month", "Te_Mth", ... "HumHr".
const char* MonthlyColumnKey(int column);

} // namespace kivo
