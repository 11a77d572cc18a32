#include "climgen/SolarGeneration.h"

#include "climgen/DataFile.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace kivo::climgen {

namespace {

int RowSum(const TransitionRow& row) { return std::accumulate(row.begin(), row.end(), 0); }

// Monthly class P of a clear-sky index: 1 for 0 and below, 10 from 1 up.
int MonthClass(double kc)
{
    if (kc <= 0)
        return 1;
    if (kc >= 1)
        return 10;
    return static_cast<int>(std::trunc(10.0 * kc)) + 1;
}

// Lower bound of the daily clear-sky index, higher when the noon sun stands high.
double LowerBound(const DaySun& day)
{
    const double h0 = day.noonElevation / kDegToRad;
    return h0 > 30.0 ? 0.05 + (h0 - 30.0) * 0.001167 : 0.05;
}

// A month that is clearer than the Markov classes reach: the clear-sky days, scaled to the mean.
void ClearMonth(WorkState& s, int m)
{
    double sum = 0;
    for (int d = FirstDay(m); d <= LastDay(m); ++d) {
        const double g0 = s.extraterrestrialDay[d];
        s.clearnessDay[d] = g0 > 0 ? s.clearSkyDay[d] / g0 : 0.0;
        s.globalDay[d] = s.clearnessDay[d] * g0;
        sum += s.globalDay[d];
    }
    const double mean = sum / kMonthDays[m];
    const double target = s.global[m];
    if (mean > 0 && std::fabs(mean - target) > 1.0 && std::fabs(mean - target) > 0.01 * target) {
        for (int d = FirstDay(m); d <= LastDay(m); ++d) {
            s.clearnessDay[d] /= mean / target;
            s.globalDay[d] = s.clearnessDay[d] * s.extraterrestrialDay[d];
        }
    }
}

void FillMonth(WorkState& s, int m, double value)
{
    for (int d = FirstDay(m); d <= LastDay(m); ++d) {
        s.globalDay[d] = value;
        s.clearnessDay[d] = value;
    }
}

// One Markov draw of the month; returns the mean daily global and leaves the indices in k.
double DrawMonth(WorkState& s, const TransitionTable& table, int m, int monthClass, double previous,
                 std::array<double, 32>& k)
{
    double sum = 0;
    for (int j = 0, d = FirstDay(m); d <= LastDay(m); ++d, ++j) {
        const double lower = LowerBound(s.daySun[d]);
        const int previousClass =
            std::min(10, static_cast<int>(std::trunc(std::clamp(previous, 0.0, 1.02) / 0.1 + 1.0)));
        const TransitionRow row = ChooseTransitionRow(table, monthClass, previousClass);
        double index = std::min(1.02, DrawClearSkyIndex(row, s.random.Uniform()));
        if (index < lower || index * s.clearSkyDay[d] < 2.0)
            index = lower;
        k[j] = index;
        sum += index * s.clearSkyDay[d];
        previous = index;
    }
    return sum / kMonthDays[m];
}

} // namespace

TransitionTable ReadTransitionTable(const std::string& folder)
{
    TransitionTable table{};
    DataFile file(folder, "KTDlup_cs.bin");
    std::int32_t values[1000];
    file.Read(0, 1000, values);
    for (int r = 0; r < 100; ++r)
        for (int c = 0; c < 10; ++c)
            table[r][c] = values[r * 10 + c];
    return table;
}

TransitionRow ChooseTransitionRow(const TransitionTable& table, int monthClass, int previousClass)
{
    auto row = [&](int z) -> const TransitionRow& { return table[(monthClass - 1) * 10 + (z - 1)]; };
    if (RowSum(row(previousClass)) > 0)
        return row(previousClass);
    // An empty row: the neighbouring previous-day class below (above for the first rows).
    const int one = previousClass > 1 ? previousClass - 1 : previousClass + 1;
    if (RowSum(row(one)) > 0)
        return row(one);
    const int two = previousClass > 2 ? previousClass - 2 : previousClass + 2;
    if (RowSum(row(two)) > 0)
        return row(two);
    TransitionRow unit{};
    unit[previousClass - 1] = 1000;
    return unit;
}

double DrawClearSkyIndex(const TransitionRow& row, double u)
{
    // Probabilities are normalised by the row sum: stored rows rarely add up to exactly 1000.
    const double total = RowSum(row);
    double accumulated = 0;
    for (int c = 1; c <= 10; ++c) {
        const double q = row[c - 1] / total;
        accumulated += q;
        if (accumulated >= u)
            return q > 0 ? (c - (accumulated - u) / q) * 0.1 : c * 0.1;
    }
    return 1.0;
}

void DailyGlobal(WorkState& s, const TransitionTable& table)
{
    s.random.Reset();
    // The day before the first of January: January's own clear-sky index.
    double previous = std::clamp(s.clearSkyMonth[1] > 0 ? s.global[1] / s.clearSkyMonth[1] : 0.0, 0.05, 1.1);
    for (int m = 1; m <= 12; ++m) {
        double target = s.global[m];
        if (target < 0) {
            FillMonth(s, m, kMissing);
            continue;
        }
        if (target <= 2.0) {
            FillMonth(s, m, 0.0);
            continue;
        }
        const double gc = s.clearSkyMonth[m];
        double kc = gc > 0 ? target / gc : 0.0;
        if (kc >= 0.98) {
            ClearMonth(s, m);
            continue;
        }
        if (kc < 0.02) {
            kc = s.extraterrestrialMonth[m] > 400.0 ? 0.1 : 0.02;
            target = kc * gc;
            s.global[m] = target;
        }
        int monthClass = MonthClass(kc);
        if (m == 1)
            previous = std::clamp(kc, 0.05, 1.1);

        double absolute = 1.0, relative = 0.01;
        std::array<double, 32> k{};
        std::array<double, 32> best{};
        double bestMean = -1;
        for (int repetition = 1;; ++repetition) {
            const double mean = DrawMonth(s, table, m, monthClass, previous, k);
            if (bestMean < 0 || std::fabs(mean - target) < std::fabs(bestMean - target)) {
                best = k;
                bestMean = mean;
            }
            if (repetition >= 250) {
                absolute = std::max(absolute, 2.0);
                relative = std::max(relative, 0.02);
            }
            if (std::fabs(mean - target) <= absolute || std::fabs(mean - target) <= relative * target)
                break;
            if (repetition == 500) {
                // Move the class towards the target; where it cannot move, widen the tolerance.
                if (mean > target && monthClass > 1) {
                    --monthClass;
                } else if (mean < target && monthClass < 10) {
                    ++monthClass;
                } else {
                    absolute = 3.0;
                    relative = 0.03;
                }
            }
            if (repetition >= 1000) {
                // No draw came close enough (a twilight month whose few sunlit days carry the
                // whole mean, with the darkest days held at their lower bound): the closest
                // draw, scaled to the month's mean.
                const double scale = bestMean > 0 ? target / bestMean : 1.0;
                for (int j = 0; j < kMonthDays[m]; ++j)
                    k[j] = std::min(1.1, best[j] * scale);
                break;
            }
        }
        for (int j = 0, d = FirstDay(m); d <= LastDay(m); ++d, ++j) {
            s.globalDay[d] = k[j] * s.clearSkyDay[d];
            s.clearnessDay[d] = s.extraterrestrialDay[d] > 0 ? s.globalDay[d] / s.extraterrestrialDay[d] : 0.0;
        }
        previous = k[kMonthDays[m] - 1];
    }
}

void HourlyProfile(WorkState& s)
{
    for (int m = 1; m <= 12; ++m) {
        const double monthly = s.global[m];
        for (int d = FirstDay(m); d <= LastDay(m); ++d) {
            const double gd = s.globalDay[d];
            const double gcd = s.clearSkyDay[d];
            const double kc = gcd > 0 ? gd / gcd : 0.0;
            const double extra = s.daySun[d].extraterrestrial;
            for (int h = 1; h <= kHoursPerDay; ++h) {
                const int i = HourIndex(d, h);
                const HourSun& sun = s.hourSun[i];
                if (monthly < 0) {
                    s.profile[i] = kMissing;
                    continue;
                }
                if (monthly == 0.0 || gd <= 0 || sun.elevation <= 0.01) {
                    s.profile[i] = 0;
                    continue;
                }
                const double gc = s.clearGlobal[i];
                double p = gc * gd / gcd;
                // Half-clear days of two kinds get a clear morning or a clear afternoon.
                if (d % 10 <= 4 && gd > 200.0 && kc > 0.6 && kc < 0.75)
                    p = h <= 11 ? gc : 1.1 * kc * p;
                else if (d % 10 >= 5 && gd < 80.0 && kc > 0.3 && kc < 0.45)
                    p = h <= 12 ? 1.1 * kc * p : 0.9 * gc;
                const double onHorizontal = extra * sun.sinElevation;
                p = std::max(p, 0.02 * onHorizontal);
                p = std::min(p, 1.04 * gc);
                if (sun.elevation < 0.1745)
                    p = std::min(p, 0.8 * onHorizontal);
                s.profile[i] = p;
            }
        }
    }
}

namespace {

// The hours of one day that take part in the hourly generation.
struct DayHours {
    int count = 0;
    std::array<int, kHoursPerDay> hour{};      // 1..24
    std::array<double, kHoursPerDay> onHorizontal{}; // I0 sin h
    std::array<double, kHoursPerDay> mean{};   // mean clearness index of the hour
    std::array<double, kHoursPerDay> clear{};  // clear-sky clearness index of the hour
};

DayHours CollectDayHours(const WorkState& s, int d)
{
    DayHours hours;
    const double extra = s.daySun[d].extraterrestrial;
    for (int h = 1; h <= kHoursPerDay; ++h) {
        const int i = HourIndex(d, h);
        const HourSun& sun = s.hourSun[i];
        if (sun.elevation <= 0.01 || s.profile[i] <= 0)
            continue;
        const double onHorizontal = extra * sun.sinElevation;
        const int n = hours.count++;
        hours.hour[n] = h;
        hours.onHorizontal[n] = onHorizontal;
        hours.mean[n] = s.profile[i] / onHorizontal;
        hours.clear[n] = s.clearGlobal[i] / onHorizontal;
    }
    return hours;
}

// One autoregressive draw of a day's hourly clearness indices into k; returns the day's 24-hour mean.
double DrawDay(WorkState& s, const DayHours& hours, double phi, double sigma, std::array<double, kHoursPerDay>& k)
{
    std::array<double, kHoursPerDay> y{};
    const double scale = sigma * std::sqrt(1.0 - phi * phi);
    int low = 0, high = 0;
    for (int n = 0; n < hours.count; ++n) {
        const double epsilon = scale * s.random.TukeyNormal();
        y[n] = n == 0 ? epsilon : epsilon + 2.0 * phi * y[n - 1];
        k[n] = hours.mean[n] + y[n];
        if (k[n] < k[low])
            low = n;
        if (k[n] > k[high])
            high = n;
    }
    if (hours.count > 0 && (k[low] < 0.05 || k[high] > 0.8)) {
        // Shrink the deviations so that the extreme hours stay within their clear-sky bounds.
        double f = 1.0;
        const double belowRoom = 0.08 * hours.clear[low] - hours.mean[low];
        if (belowRoom < 0 && y[low] < 0)
            f = std::min(f, std::fabs(belowRoom / y[low]));
        const double aboveRoom = 1.1 * hours.clear[high] - hours.mean[high];
        if (aboveRoom > 0 && y[high] > 0)
            f = std::min(f, std::fabs(aboveRoom / y[high]));
        f = std::max(f, 0.1);
        for (int n = 0; n < hours.count; ++n)
            k[n] = std::clamp(hours.mean[n] + f * y[n], 0.08 * hours.clear[n], 1.1 * hours.clear[n]);
    }
    double sum = 0;
    for (int n = 0; n < hours.count; ++n)
        sum += k[n] * hours.onHorizontal[n];
    return sum / kHoursPerDay;
}

// Draws a day until its mean matches G_d closely enough; leaves the indices in k, returns the mean.
double GenerateDay(WorkState& s, int d, const DayHours& hours, std::array<double, kHoursPerDay>& k)
{
    const double gd = s.globalDay[d];
    const double gcd = s.clearSkyDay[d];
    const double kt = s.clearnessDay[d];
    const double phi = std::min(0.999, 0.148 + 2.356 * kt - 5.195 * kt * kt + 3.758 * kt * kt * kt);
    const double sigma = 0.32 * std::exp(-50.0 * (kt - 0.4) * (kt - 0.4)) + 0.002;
    double mean = 0;
    for (int tries = 1; tries <= 1200; ++tries) {
        mean = DrawDay(s, hours, phi, sigma, k);
        const double relative = std::fabs(mean / gd - 1.0);
        const double absolute = std::fabs(mean - gd);
        const double ratio = gcd > 0 ? mean / gcd : 0.0;
        // Close enough, in relative terms or within 3 W/m2 (which covers the 1 W/m2 rule).
        if (relative < 0.05 || absolute < 3.0)
            break;
        if (tries > 10 && ratio > 0.02 && ratio <= 1.05 && (relative < 0.1 || absolute < 2.0))
            break;
        if (tries > 100 && ratio >= 0.02 && ratio <= 1.05 && relative < 0.2)
            break;
    }
    if (mean > 0 && std::fabs(mean / gd - 1.0) > 0.02) {
        for (int n = 0; n < hours.count; ++n)
            k[n] *= gd / mean;
        mean = gd;
    }
    return mean;
}

void FillHours(WorkState& s, int m, double value)
{
    for (int i = HourIndex(FirstDay(m), 1); i <= HourIndex(LastDay(m), kHoursPerDay); ++i)
        s.globalHour[i] = value;
}

} // namespace

void HourlyGlobal(WorkState& s)
{
    s.random.Reset();
    std::array<std::array<double, kHoursPerDay>, 31> k{};
    std::array<DayHours, 31> hours{};
    for (int m = 1; m <= 12; ++m) {
        const double monthly = s.global[m];
        if (monthly < 0) {
            FillHours(s, m, kMissing);
            continue;
        }
        if (monthly <= 2.0) {
            FillHours(s, m, 0.0);
            continue;
        }
        const int first = FirstDay(m), n = kMonthDays[m];
        for (int j = 0; j < n; ++j)
            hours[j] = s.globalDay[first + j] > 0 ? CollectDayHours(s, first + j) : DayHours{};

        double ratio = 1.0;
        for (int repetition = 1;; ++repetition) {
            double sum = 0;
            for (int j = 0; j < n; ++j)
                if (s.globalDay[first + j] > 0)
                    sum += GenerateDay(s, first + j, hours[j], k[j]);
            const double mean = sum / n;
            ratio = mean / monthly;
            const bool late = repetition >= 100;
            if (std::fabs(1.0 - ratio) < (late ? 0.1 : 0.05) || std::fabs(mean - monthly) < (late ? 5.0 : 3.0))
                break;
            if (repetition >= 250) {
                s.globalHour.fill(0.0);
                s.failed = true;
                return;
            }
        }
        if (!(ratio > 0))
            ratio = 1.0;

        FillHours(s, m, 0.0);
        for (int j = 0; j < n; ++j) {
            const int d = first + j;
            const double kc = s.clearSkyDay[d] > 0 ? s.globalDay[d] / s.clearSkyDay[d] : 0.0;
            const double cap = kc > 0.9 ? 1.04 : (kc > 0.75 ? 1.07 : 1.1);
            for (int t = 0; t < hours[j].count; ++t) {
                const int i = HourIndex(d, hours[j].hour[t]);
                s.globalHour[i] = std::min(k[j][t] * hours[j].onHorizontal[t] / ratio, cap * s.clearGlobal[i]);
            }
        }
    }
}

} // namespace kivo::climgen
