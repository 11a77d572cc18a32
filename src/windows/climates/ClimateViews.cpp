#include "windows/climates/ClimateViews.h"

#include "calculation/ClimateChart.h"
#include "render/QtCanvas.h"

#include "app/Varomel.h"
#include "helpers/Numbers.h"
#include "windows/shared/UiText.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <vector>
#include <cmath>

namespace kivo {
namespace {

struct TColumnText {
    const char* Key;
    const char* French;
    const char* Unit;
};
// Titles of the monthly grid: "manual_" + key in the dictionary, the unit on a second line.
constexpr TColumnText kColumns[] = {
    {"Month", "Mois", ""},
    {"Te_Mth", "Te", "[°C]"},
    {"GH_Mth", "Horizontal", "[W/m²]"},
    {"GS_Mth", "Sud", "[W/m²]"},
    {"GE_Mth", "Est", "[W/m²]"},
    {"GN_Mth", "Nord", "[W/m²]"},
    {"GW_Mth", "Ouest", "[W/m²]"},
    {"HumTe", "Te hum.", "[°C]"},
    {"HumHr", "HR", "[%]"},
};

// Month names shortened to the shortest prefix of at least three letters that tells
// each month from the others ("Juin", "Juil" but "Mar", "Mai").
QStringList ShortMonthNames()
{
    QStringList names;
    for (int m = 1; m <= 12; ++m)
        names << MonthNameText(m);
    QStringList shortNames;
    for (const QString& name : names) {
        int n = std::min(3, static_cast<int>(name.size()));
        const auto clash = [&](int length) {
            for (const QString& other : names)
                if (&other != &name && other.left(length).compare(name.left(length), Qt::CaseInsensitive) == 0)
                    return true;
            return false;
        };
        while (n < name.size() && clash(n))
            ++n;
        shortNames << name.left(n);
    }
    return shortNames;
}

} // namespace

const char* MonthlyColumnKey(int column)
{
    return column >= 0 && column < TMonthlyClimateModel::mcColumnCount ? kColumns[column].Key : "";
}

QString FormatDecText(std::string_view zeroText, int n, double x) { return Q(FormatDec(zeroText, n, x, DecimalSeparator())); }

QString FormatSigText(int n, std::string_view zeroText, double x) { return Q(FormatSig(n, zeroText, x, DecimalSeparator())); }

QString PositionText(double value)
{
    return value >= kUnknownPosition ? QStringLiteral("---") : FormatDecText("---", 1, value);
}

QString MonthNameText(int month)
{
    std::string name;
    if (dmVaromel != nullptr)
        dmVaromel->MonthName(month, name);
    return name.empty() ? QString::number(month) : Q(name);
}

// ---- monthly grid ------------------------------------------------------------------

TMonthlyClimateModel::TMonthlyClimateModel(TStyle style, QObject* parent) : QAbstractTableModel(parent), Style(style)
{
    Retranslate();
}

void TMonthlyClimateModel::SetClimateData(const TMeteoData* data)
{
    beginResetModel();
    HasData = data != nullptr;
    Data = data != nullptr ? *data : TMeteoData{};
    endResetModel();
}

void TMonthlyClimateModel::Retranslate()
{
    Titles.clear();
    for (const TColumnText& c : kColumns)
        Titles << (*c.Unit != 0 ? ManualText(c.Key, c.French) + QLatin1Char('\n') + QString::fromUtf8(c.Unit)
                                : ManualText(c.Key, c.French));
    Months.clear();
    for (int m = 1; m <= 12; ++m)
        Months << MonthNameText(m);
    emit headerDataChanged(Qt::Horizontal, 0, mcColumnCount - 1);
    if (HasData)
        emit dataChanged(index(0, 0), index(11, 0));
}

double TMonthlyClimateModel::CellValue(const TMeteoData& data, int row, int column)
{
    const auto m = static_cast<std::size_t>(row + 1);
    switch (column) {
    case mcTe: return data.TeMth[m];
    case mcGH: return data.GH[m];
    case mcGS: return data.GS[m];
    case mcGE: return data.GE[m];
    case mcGN: return data.GN[m];
    case mcGW: return data.GW[m];
    case mcHumTe: return data.HumTeMth[m];
    case mcHumHr: return data.HumRelHum[m] * 100;
    default: return 0;
    }
}

int TMonthlyClimateModel::rowCount(const QModelIndex& parent) const { return parent.isValid() || !HasData ? 0 : 12; }

int TMonthlyClimateModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : mcColumnCount; }

QVariant TMonthlyClimateModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !HasData)
        return {};
    if (role == Qt::TextAlignmentRole)
        return index.column() == mcMonth ? QVariant(Qt::AlignLeft | Qt::AlignVCenter) : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    const int c = index.column();
    if (c == mcMonth)
        return Months.value(index.row());
    const double v = CellValue(Data, index.row(), c);
    if (c == mcHumTe || c == mcHumHr)
        return FormatSigText(2, "0", v);
    if (Style == ZeroAsDashes)
        return FormatDecText("---", 1, v);
    return FormatDecText("0", 1, v);
}

QVariant TMonthlyClimateModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return Titles.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

// ---- chart -------------------------------------------------------------------------

TMeteoChart::TMeteoChart(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pbMeteoChart"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

void TMeteoChart::SetClimateData(const TMeteoData* data)
{
    HasData = data != nullptr;
    Data = data != nullptr ? *data : TMeteoData{};
    update();
}

void TMeteoChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (!HasData)
        return;
    TClimateChartTexts texts;
    texts.Horizontal = S(ManualText("ChartGH", "Rayonnement horizontal [W/m²]"));
    texts.South = S(ManualText("ChartGS", "Rayonnement façade sud [W/m²]"));
    texts.Temperature = S(ManualText("ChartTe", "Température [°C]"));
    texts.Humidity = S(ManualText("ChartHr", "Humidité relative [%]"));
    const QStringList months = ShortMonthNames();
    for (int m = 0; m < 12 && m < months.size(); ++m)
        texts.Months[static_cast<std::size_t>(m)] = S(months[m]);
    TQtCanvas canvas(p);
    DrawClimateChart(Data, canvas, width(), height(), texts);
}

} // namespace kivo
