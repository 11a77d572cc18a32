#include "Distribution.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace kivo::climdata {

namespace {

// Standard deviations between the monthly mean and the 30-year extreme of the
// daily mean: the expected extreme of the roughly 900 strongly autocorrelated
// days of one calendar month in 30 years.
constexpr double kExtremeDeviations = 2.9;
// Share of the interannual variance of monthly means in the synoptic one.
constexpr double kInterannualShare = 0.12;
// Lag-one autocorrelation of daily mean temperature anomalies.
constexpr double kLagOneCorrelation = 0.7;

double Wrap(const Months& m, int i) { return m[(i + 12) % 12]; }

// Change of the mean temperature across month m, K (half the difference of its neighbours).
double Trend(const Months& t, int m) { return (Wrap(t, m + 1) - Wrap(t, m - 1)) / 2.0; }

// +1 in the coldest month of the year, -1 in the warmest.
double Coldness(const Months& t, int m)
{
    const double lo = *std::min_element(t.begin(), t.end()), hi = *std::max_element(t.begin(), t.end());
    const double mean = Mean(t);
    return std::clamp((mean - t[m]) / ((hi - lo) / 2.0 + 0.5), -1.0, 1.0);
}

// Synoptic spread (K) on one side of the mean from the 30-year extreme of that side.
double SpreadFromExtreme(double distance, double trend)
{
    const double total = distance / kExtremeDeviations;
    return std::sqrt(std::max(0.09, (total * total - trend * trend / 12.0) / (1.0 + kInterannualShare)));
}

// Solves the normal equations of a least-squares fit (Gaussian elimination with pivoting).
std::array<double, 6> Solve(std::array<std::array<double, 7>, 6> a)
{
    for (int i = 0; i < 6; ++i) {
        int pivot = i;
        for (int k = i + 1; k < 6; ++k)
            if (std::fabs(a[k][i]) > std::fabs(a[pivot][i]))
                pivot = k;
        std::swap(a[i], a[pivot]);
        if (std::fabs(a[i][i]) < 1e-12)
            throw std::runtime_error("singular spread fit");
        for (int k = 0; k < 6; ++k) {
            if (k == i)
                continue;
            const double f = a[k][i] / a[i][i];
            for (int j = i; j < 7; ++j)
                a[k][j] -= f * a[i][j];
        }
    }
    std::array<double, 6> x{};
    for (int i = 0; i < 6; ++i)
        x[i] = a[i][6] / a[i][i];
    return x;
}

bool Extremes(const Station& s, int m, double& below, double& above)
{
    const Months t = s.Get("T"), hi = s.Get("THI"), lo = s.Get("TLO");
    if (std::isnan(hi[m]) || std::isnan(lo[m]) || hi[m] - t[m] < 0.3 || t[m] - lo[m] < 0.3)
        return false;
    below = SpreadFromExtreme(t[m] - lo[m], Trend(t, m));
    above = SpreadFromExtreme(hi[m] - t[m], Trend(t, m));
    return true;
}

// Standard normal distribution function, tabulated (error below 1e-7): the
// quantiles of every station month need it some hundred million times.
double NormalCdf(double x)
{
    constexpr int kCount = 16001;
    constexpr double kLimit = 8.0, kStep = 2 * kLimit / (kCount - 1);
    static const std::vector<double> table = [] {
        std::vector<double> t(kCount);
        for (int i = 0; i < kCount; ++i)
            t[i] = 0.5 * std::erfc(-(-kLimit + i * kStep) / std::sqrt(2.0));
        return t;
    }();
    if (x <= -kLimit)
        return 0.0;
    if (x >= kLimit)
        return 1.0;
    const double f = (x + kLimit) / kStep;
    const int i = std::min(static_cast<int>(f), kCount - 2);
    return table[i] + (f - i) * (table[i + 1] - table[i]);
}

// Distribution of the daily mean anomaly within a month: a split normal
// (spreads below and above its mode) for the weather, plus the steady change
// of the season across the month; zero mean.
struct MonthDistribution {
    double below, above, trend, shift;

    MonthDistribution(double b, double a, double t)
        : below(b), above(a), trend(t), shift(std::sqrt(2.0 / std::numbers::pi) * (a - b)) {}

    double SplitCdf(double y) const
    {
        const double s = below + above;
        return y < 0 ? 2.0 * below / s * NormalCdf(y / below)
                     : below / s + 2.0 * above / s * (NormalCdf(y / above) - 0.5);
    }
    double Cdf(double x) const
    {
        constexpr int kSteps = 16;
        double sum = 0;
        for (int k = 0; k < kSteps; ++k)
            sum += SplitCdf(x + shift - trend * ((k + 0.5) / kSteps - 0.5));
        return sum / kSteps;
    }
    double Quantile(double q) const
    {
        double lo = -6.0 * std::max(below, above) - std::fabs(trend) / 2.0, hi = -lo;
        for (int i = 0; i < 26; ++i) {
            const double mid = (lo + hi) / 2.0;
            (Cdf(mid) < q ? lo : hi) = mid;
        }
        return (lo + hi) / 2.0;
    }
};

// Ranks of the points p0..p6 in months of 28, 30 and 31 days.
const int* Anchors(int days)
{
    static const int k28[7] = {0, 2, 5, 14, 23, 25, 27};
    static const int k30[7] = {0, 2, 5, 15, 24, 27, 29};
    static const int k31[7] = {0, 2, 5, 15, 25, 28, 30};
    return days == 28 ? k28 : days == 30 ? k30 : k31;
}

void Put(DistributionRecord& r, int index, double tenths) { r[index] = static_cast<std::int32_t>(std::lround(tenths)); }

} // namespace

std::array<double, 6> SpreadModel::Predictors(const Station& s, int month)
{
    const Months t = s.Get("T"), tx = s.Get("TX"), tn = s.Get("TN");
    const double range = *std::max_element(t.begin(), t.end()) - *std::min_element(t.begin(), t.end());
    const double lat = std::fabs(std::sin(s.lat * kDegToRad));
    const double cold = Coldness(t, month);
    return {1.0, lat, std::log(1.0 + range), cold, (tx[month] - tn[month]) / 10.0, cold * lat};
}

double SpreadModel::Spread(const Station& s, int month, bool aboveMean) const
{
    const std::array<double, 6> x = Predictors(s, month);
    const std::array<double, 6>& b = aboveMean ? above : below;
    double y = 0;
    for (int i = 0; i < 6; ++i)
        y += b[i] * x[i];
    return std::exp(y);
}

double RankMappedMean(const std::array<double, 7>& p, int days)
{
    const int* anchors = Anchors(days);
    double sum = 0;
    for (int k = 0; k < 6; ++k) {
        const int a = anchors[k], b = anchors[k + 1];
        for (int r = a; r < b; ++r)
            sum += p[k] + (p[k + 1] - p[k]) * (r - a) / (b - a);
    }
    sum += p[6];
    return sum / days;
}

SpreadModel FitSpread(const std::vector<Station>& stations)
{
    std::array<std::array<double, 7>, 6> nb{}, na{};
    std::vector<std::tuple<std::array<double, 6>, double, double>> samples;
    for (const Station& s : stations) {
        if (!s.Has("T") || !s.Has("TX") || !s.Has("TN"))
            continue;
        for (int m = 0; m < 12; ++m) {
            double below, above;
            if (!Extremes(s, m, below, above))
                continue;
            const std::array<double, 6> x = SpreadModel::Predictors(s, m);
            samples.emplace_back(x, std::log(below), std::log(above));
            for (int i = 0; i < 6; ++i) {
                for (int j = 0; j < 6; ++j) {
                    nb[i][j] += x[i] * x[j];
                    na[i][j] += x[i] * x[j];
                }
                nb[i][6] += x[i] * std::log(below);
                na[i][6] += x[i] * std::log(above);
            }
        }
    }
    SpreadModel model;
    model.below = Solve(nb);
    model.above = Solve(na);
    model.samples = static_cast<int>(samples.size());
    double eb = 0, ea = 0;
    for (const auto& [x, yb, ya] : samples) {
        double pb = 0, pa = 0;
        for (int i = 0; i < 6; ++i)
            pb += model.below[i] * x[i], pa += model.above[i] * x[i];
        eb += (pb - yb) * (pb - yb);
        ea += (pa - ya) * (pa - ya);
    }
    model.rmsBelow = std::sqrt(eb / std::max<std::size_t>(1, samples.size()));
    model.rmsAbove = std::sqrt(ea / std::max<std::size_t>(1, samples.size()));
    return model;
}

std::array<double, 7> RecordPoints(const DistributionRecord& record, int month)
{
    const int base = 4 + 26 * month;
    std::array<double, 7> p{};
    p[0] = record[base + 17] / 10.0;
    for (int j = 0; j < 5; ++j)
        p[j + 1] = record[base + j] / 10.0;
    p[6] = record[base + 18] / 10.0;
    return p;
}

DistributionRecord BuildDistribution(const Station& s, const Months& dewPoint, const SpreadModel& model)
{
    DistributionRecord r{};
    r[0] = s.key;
    Put(r, 1, s.lon * 1000.0);
    Put(r, 2, s.lat * 1000.0);
    Put(r, 3, s.alt);
    const Months t = s.Get("T"), tx = s.Get("TX"), tn = s.Get("TN");
    const double annualRange = *std::max_element(t.begin(), t.end()) - *std::min_element(t.begin(), t.end());
    double yearLowest = 1e9, yearHighest = -1e9, lowestFourDays = 1e9;
    for (int m = 0; m < 12; ++m) {
        const int base = 4 + 26 * m;
        const int days = kDaysInMonth[m];
        const double trend = Trend(t, m);
        double below = model.Spread(s, m, false), above = model.Spread(s, m, true);
        double ownBelow, ownAbove;
        if (Extremes(s, m, ownBelow, ownAbove)) { // the station's own extremes, halfway toward the model
            below = std::sqrt(below * ownBelow);
            above = std::sqrt(above * ownAbove);
        }
        below = std::max(below, 0.3);
        above = std::max(above, 0.3);

        // Points at the plotting positions of their ranks, shifted so that the
        // month the generator maps onto them has exactly the monthly mean.
        const MonthDistribution dist(below, above, trend);
        const int* anchors = Anchors(days);
        std::array<double, 7> p{};
        for (int k = 0; k < 7; ++k)
            p[k] = t[m] + dist.Quantile((anchors[k] + 0.5) / days);
        const double offset = t[m] - RankMappedMean(p, days);
        for (double& v : p)
            v += offset;
        for (int j = 0; j < 5; ++j)
            Put(r, base + j, p[j + 1] * 10.0);
        Put(r, base + 17, p[0] * 10.0);
        Put(r, base + 18, p[6] * 10.0);
        Put(r, base + 7, t[m] * 10.0);

        // Daily range: the generator spreads (upper - lower) over the days by
        // their irradiance; the measured mean daily range. (The generator's
        // humidity keeps the monthly dew point whatever the range: nights that
        // reach saturation stay there and the other hours make up for them.)
        const double range = tx[m] - tn[m];
        Put(r, base + 8, (t[m] - range / 2.0) * 10.0);
        Put(r, base + 9, (t[m] + range / 2.0) * 10.0);

        // Day-to-day changes (K per day): the seasonal drift, plus sunny days
        // warming in the warm season and cooling in the cold one.
        const double synoptic = (below + above) / 2.0;
        const double change = synoptic * std::sqrt(2.0 * (1.0 - kLagOneCorrelation));
        const double drift = trend / days;
        const double radiative = annualRange >= 4.0 ? -0.25 * Coldness(t, m) : 0.0;
        Put(r, base + 12, (drift - radiative) * 10.0);
        Put(r, base + 13, 1.1 * change * 10.0);
        Put(r, base + 14, (drift + radiative) * 10.0);
        Put(r, base + 15, 0.9 * change * 10.0);

        // Bounds of the days of the month: the generator clips daily minima and
        // maxima (and hours) to them and pulls the month's extreme day onto them.
        Put(r, base + 19, (p[0] - 0.6 * range - 0.5) * 10.0);
        Put(r, base + 20, (p[6] + 0.6 * range + 0.5) * 10.0);

        // Dew point of the month and the spread of its daily values.
        const double dewSpread = std::max(1.0, 0.8 * synoptic);
        Put(r, base + 21, dewPoint[m] * 10.0);
        Put(r, base + 22, (dewPoint[m] - 2.5 * dewSpread) * 10.0);
        Put(r, base + 23, (dewPoint[m] + 2.0 * dewSpread) * 10.0);

        yearLowest = std::min(yearLowest, p[0]);
        yearHighest = std::max(yearHighest, p[6]);
        // Lowest mean of four consecutive days: a cold spell of the coldest
        // months, the spread of four-day means being 0.82 of the daily one.
        lowestFourDays = std::min(lowestFourDays, t[m] - 1.75 * 0.82 * below);
    }
    Put(r, 316, lowestFourDays * 10.0);
    Put(r, 317, yearLowest * 10.0);
    Put(r, 318, yearHighest * 10.0);
    return r;
}

} // namespace kivo::climdata
