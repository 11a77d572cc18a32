#include "windows/ClimateViews.h"

#include "app/Varomel.h"
#include "helpers/Numbers.h"
#include "windows/UiText.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <vector>
#include <cmath>

namespace kivo {
namespace {

char DecimalSeparator()
{
    const QString point = QLocale().decimalPoint();
    return point.size() == 1 && point.at(0).unicode() < 128 ? static_cast<char>(point.at(0).unicode()) : '.';
}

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

// Chart colours: irradiance bars, temperature and humidity lines.
const QColor kHorizontalBar(0xF2, 0xB1, 0x34);
const QColor kSouthBar(0xE0, 0x6C, 0x2E);
const QColor kTemperatureLine(0xC0, 0x1F, 0x1F);
const QColor kHumidityLine(0x1F, 0x5F, 0xC0);

// A round axis step for a span divided in about `parts` parts.
double NiceStep(double span, int parts)
{
    const double raw = span / std::max(1, parts);
    const double magnitude = std::pow(10.0, std::floor(std::log10(std::max(raw, 1e-9))));
    for (const double f : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (raw <= f * magnitude)
            return f * magnitude;
    return 10 * magnitude;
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
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Qt::white);
    const QFontMetrics fm(font());
    const int lineH = fm.height();
    const int left = fm.horizontalAdvance(QStringLiteral("0000")) + 14;
    const int right = width() - (2 * fm.horizontalAdvance(QStringLiteral("-00")) + 30);

    // Legend above the plot, wrapped to the width.
    bool humidity = false;
    for (std::size_t m = 1; m <= 12; ++m)
        humidity = humidity || (HasData && Data.HumRelHum[m] >= 0);
    struct TItem {
        QColor Colour;
        QString Text;
        bool Bar;
    };
    std::vector<TItem> items{{kHorizontalBar, ManualText("ChartGH", "Rayonnement horizontal [W/m²]"), true},
                             {kSouthBar, ManualText("ChartGS", "Rayonnement façade sud [W/m²]"), true},
                             {kTemperatureLine, ManualText("ChartTe", "Température [°C]"), false}};
    if (humidity)
        items.push_back({kHumidityLine, ManualText("ChartHr", "Humidité relative [%]"), false});
    int x = left;
    int y = 4;
    for (const TItem& item : items) {
        const int w = 16 + fm.horizontalAdvance(item.Text) + 16;
        if (x + w > width() && x > left) {
            x = left;
            y += lineH + 2;
        }
        if (HasData) {
            if (item.Bar) {
                p.fillRect(QRect(x, y + lineH / 4, 12, lineH / 2), item.Colour);
            } else {
                p.setPen(QPen(item.Colour, 2));
                p.drawLine(x, y + lineH / 2, x + 12, y + lineH / 2);
            }
            p.setPen(Qt::black);
            p.drawText(QRect(x + 16, y, w, lineH), Qt::AlignLeft | Qt::AlignVCenter, item.Text);
        }
        x += w;
    }
    const QRect plot(QPoint(left, y + lineH + 10), QPoint(right, height() - lineH - 10));
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawRect(plot);
    if (!HasData || plot.width() < 60 || plot.height() < 40)
        return;

    // Axis ranges: irradiance from 0; temperature around its values with 0 inside; humidity 0..100 %.
    double gMax = 0, tMin = 0, tMax = 0;
    for (std::size_t m = 1; m <= 12; ++m) {
        gMax = std::max({gMax, Data.GH[m], Data.GS[m]});
        tMin = std::min(tMin, Data.TeMth[m]);
        tMax = std::max(tMax, Data.TeMth[m]);
    }
    const double gStep = NiceStep(std::max(gMax, 50.0), 5);
    gMax = std::ceil(std::max(gMax * 1.05, 50.0) / gStep) * gStep;  // headroom above the highest bar
    const double tStep = NiceStep(std::max(tMax - tMin, 10.0), 5);
    tMin = std::floor(tMin / tStep) * tStep;
    tMax = std::max(std::ceil(tMax / tStep) * tStep, tMin + tStep);
    const auto yOf = [&](double v, double lo, double hi) { return plot.bottom() - (v - lo) / (hi - lo) * plot.height(); };
    const double slot = plot.width() / 12.0;
    const auto xOf = [&](int m) { return plot.left() + (m - 0.5) * slot; };

    // Grid and left axis (irradiance).
    QLocale locale;
    p.setPen(QColor(0xE4, 0xE4, 0xE4));
    for (double g = gStep; g < gMax - 1e-9; g += gStep)
        p.drawLine(QPointF(plot.left(), yOf(g, 0, gMax)), QPointF(plot.right(), yOf(g, 0, gMax)));
    p.setPen(Qt::black);
    for (double g = 0; g <= gMax + 1e-9; g += gStep)
        p.drawText(QRectF(0, yOf(g, 0, gMax) - lineH / 2.0, plot.left() - 6, lineH), Qt::AlignRight | Qt::AlignVCenter,
                   locale.toString(g, 'g', 6));
    // Temperature axis, then humidity axis, on the right.
    const int tAxis = plot.right() + 6;
    const int hAxis = tAxis + fm.horizontalAdvance(QStringLiteral("-00")) + 12;
    p.setPen(kTemperatureLine);
    for (double t = tMin; t <= tMax + 1e-9; t += tStep)
        p.drawText(QRectF(tAxis, yOf(t, tMin, tMax) - lineH / 2.0, hAxis - tAxis - 4, lineH), Qt::AlignLeft | Qt::AlignVCenter,
                   locale.toString(t, 'g', 6));
    if (tMin < 0 && tMax > 0) {
        p.setPen(QPen(kTemperatureLine.lighter(170), 1, Qt::DashLine));
        p.drawLine(QPointF(plot.left(), yOf(0, tMin, tMax)), QPointF(plot.right(), yOf(0, tMin, tMax)));
    }
    if (humidity) {
        p.setPen(kHumidityLine);
        for (int h = 0; h <= 100; h += 20)
            p.drawText(QRectF(hAxis, yOf(h, 0, 100) - lineH / 2.0, width() - hAxis, lineH), Qt::AlignLeft | Qt::AlignVCenter,
                       QString::number(h));
    }

    // Irradiance bars: horizontal and south facade side by side.
    const double barW = slot * 0.32;
    const QStringList months = ShortMonthNames();
    for (int m = 1; m <= 12; ++m) {
        const auto mm = static_cast<std::size_t>(m);
        const QPointF base(xOf(m), plot.bottom());
        p.fillRect(QRectF(base.x() - barW, yOf(Data.GH[mm], 0, gMax), barW, base.y() - yOf(Data.GH[mm], 0, gMax)), kHorizontalBar);
        p.fillRect(QRectF(base.x(), yOf(Data.GS[mm], 0, gMax), barW, base.y() - yOf(Data.GS[mm], 0, gMax)), kSouthBar);
        p.setPen(Qt::black);
        p.drawText(QRectF(xOf(m) - slot / 2, plot.bottom() + 2, slot, lineH), Qt::AlignCenter, months.value(m - 1));
    }
    // Lines with their points.
    const auto line = [&](const TMonthlyValues& values, double scale, double lo, double hi, const QColor& colour) {
        QPainterPath path;
        for (int m = 1; m <= 12; ++m) {
            const QPointF pt(xOf(m), yOf(values[static_cast<std::size_t>(m)] * scale, lo, hi));
            if (m == 1)
                path.moveTo(pt);
            else
                path.lineTo(pt);
        }
        p.setPen(QPen(colour, 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        p.setBrush(colour);
        for (int m = 1; m <= 12; ++m)
            p.drawEllipse(QPointF(xOf(m), yOf(values[static_cast<std::size_t>(m)] * scale, lo, hi)), 2.5, 2.5);
    };
    line(Data.TeMth, 1, tMin, tMax, kTemperatureLine);
    if (humidity)
        line(Data.HumRelHum, 100, 0, 100, kHumidityLine);
}

} // namespace kivo
