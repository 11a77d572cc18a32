#!/usr/bin/python3
"""Leave-one-out validation of the climate generator's data set.

Picks at least 200 WMO stations spread over the Koeppen climate groups (plus
every station that measures global irradiance), builds the data set without
them (climdata_build --exclude), runs the generator at each of them and
compares its monthly temperature, relative humidity and irradiance with the
stations' own normals. Prints the figures quoted in data/README.md.

Usage: validate.py [--build DIR] [--keep DIR] [--precise]
  --build    the CMake build folder (default: build/ of the repository)
  --keep     folder for the reduced data set (default: a temporary folder)
  --precise  shares with one decimal
The irradiance part also lists the stations beyond 6 % by name.
"""
import argparse
import gzip
import math
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import climgen_call  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SOURCES = os.path.join(ROOT, "data", "sources")
PER_GROUP = 60
MIN_SPACING_KM = 150.0
IRRADIANCE_SITES = 10


def read_normals():
    stations, cur = [], None
    with gzip.open(os.path.join(SOURCES, "climgen", "normals.csv.gz"), "rt", encoding="utf-8") as f:
        for line in f:
            p = line.rstrip("\n").split(",")
            if p[0] == "#" or line.startswith("#"):
                continue
            if p[0] == "S":
                cur = {"key": int(p[1]), "lat": float(p[2]), "lon": float(p[3]), "alt": float(p[4]),
                       "country": p[5], "name": p[6]}
                stations.append(cur)
            else:
                cur[p[0]] = [float(x) if x else None for x in p[1:]]
    return stations


def complete(v):
    return v is not None and all(x is not None for x in v)


def koppen_lookup():
    with gzip.open(os.path.join(SOURCES, "climgen", "koppen_30m.txt.gz"), "rt") as f:
        lines = [l.rstrip("\n") for l in f if not l.startswith("#")]
    classes = lines[0].split()
    grid = lines[1:]

    def classify(lat, lon):
        r = min(359, int((90 - lat) * 2))
        c = min(719, int((lon + 180) * 2))
        # the station's cell, else the nearest land cell around it
        for radius in range(0, 4):
            for dr in range(-radius, radius + 1):
                for dc in range(-radius, radius + 1):
                    ch = grid[min(359, max(0, r + dr))][(c + dc) % 720]
                    if ch != ".":
                        i = ord(ch) - ord("a") if ch.islower() else 26 + ord(ch) - ord("A")
                        return classes[i]
        return None
    return classify


def distance_km(a, b):
    p1, p2 = math.radians(a["lat"]), math.radians(b["lat"])
    dl = math.radians(a["lon"] - b["lon"])
    c = math.sin(p1) * math.sin(p2) + math.cos(p1) * math.cos(p2) * math.cos(dl)
    return 6371.0 * math.acos(max(-1.0, min(1.0, c)))


def saturation(t):
    return 6.11 * math.exp(17.1 * t / (t + 234.2))


def reference_humidity(s):
    """Monthly RH normals: measured where reported, else from vapour pressure and temperature."""
    if complete(s.get("RH")):
        return s["RH"], "measured"
    if complete(s.get("VP")):
        return [min(100.0, 100.0 * e / saturation(t)) for e, t in zip(s["VP"], s["T"])], "vapour pressure"
    return None, None


def select(stations, classify):
    rng = random.Random(20240611)
    groups = {}
    for s in stations:
        if not complete(s.get("T")) or reference_humidity(s)[0] is None:
            continue
        if complete(s.get("TX")) and complete(s.get("TN")):
            if any(abs(t - (a + b) / 2) > 3 for t, a, b in zip(s["T"], s["TX"], s["TN"])):
                continue  # inconsistent normals: the builder drops them too
        k = classify(s["lat"], s["lon"])
        if k:
            s["group"] = k[0]
            s["class"] = k
            groups.setdefault(k[0], []).append(s)
    chosen = []
    for g in sorted(groups):
        pool = groups[g][:]
        rng.shuffle(pool)
        picked = []
        for s in pool:
            if len(picked) >= PER_GROUP:
                break
            if all(distance_km(s, o) >= MIN_SPACING_KM for o in picked):
                picked.append(s)
        chosen += picked
    return chosen


def run_builder(build, exclude_keys, folder):
    exclude_file = os.path.join(folder, "excluded.txt")
    with open(exclude_file, "w") as f:
        f.write("\n".join(str(k) for k in sorted(exclude_keys)) + "\n")
    tool = os.path.join(build, "tools", "climdata_build")
    subprocess.run([tool, "--sources", SOURCES, "--generator", folder, "--exclude", exclude_file], check=True)


def clear_sky_month(lat, alt, linke, month):
    """ESRA clear-sky monthly mean (W/m2) as the builder computes it (tools/climdata/Solar.cpp)."""
    first = [1, 32, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335][month]
    days = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31][month]
    p = math.exp(-max(0.0, alt) / 8435.5)
    phi = math.radians(lat)
    total = 0.0
    for d in range(first, first + days):
        b = (d - 0.5 - 78.5514) * 0.01720279
        delta = (0.0064979 + 0.405906 * math.sin(b) + 0.0020054 * math.sin(2 * b) - 0.002988 * math.sin(3 * b)
                 - 0.0132296 * math.cos(b) + 0.0063809 * math.cos(2 * b) + 0.0003508 * math.cos(3 * b))
        i0 = 1367.0 * (1 + 0.03344 * math.cos(2 * math.pi * d / 365.25 - 0.048869))
        for k in range(1, 25):
            w = (k - 0.5 - 12) * 0.2618
            sh = math.sin(phi) * math.sin(delta) + math.cos(phi) * math.cos(delta) * math.cos(w)
            if sh <= math.sin(0.01):
                continue
            h = math.asin(sh)
            hr = h + 0.061359 * (0.1594 + 1.123 * h + 0.065656 * h * h) / (1 + 28.9344 * h + 277.3971 * h * h)
            m = p / (math.sin(hr) + 0.50572 * (math.degrees(hr) + 6.07995) ** -1.6364)
            x = m / p
            inv = (6.625928 + 1.92969 * x - 0.170073 * x ** 2 + 0.011517 * x ** 3 - 0.000285 * x ** 4
                   if x <= 20 else 10.4 + 0.718 * x)
            kf = 1.0
            if alt >= 5:
                k75 = 1.248174 - 0.011997 * x + 0.00037 * x * x
                k50 = 1.68219 - 0.03059 * x + 0.00089 * x * x
                kf = ((p - 0.75) / 0.25 + k75 * (1 - p) / 0.25 if p >= 0.75 else
                      k75 * (p - 0.5) / 0.25 + k50 * (0.75 - p) / 0.25 if p >= 0.5 else k50)
            beam = i0 * sh * math.exp(-0.8662 * linke * m / (kf * inv))
            t = linke * p
            trd = -0.015843 + 0.030543 * t + 0.0003797 * t * t
            a0 = 0.26463 - 0.061581 * t + 0.0031408 * t * t
            if a0 * trd < 0.002:
                a0 = 0.002 / trd
            a1 = 2.0402 + 0.018945 * t - 0.011161 * t * t
            a2 = -1.3025 + 0.039231 * t + 0.0085079 * t * t
            total += beam + i0 * trd * (a0 + a1 * sh + a2 * sh * sh)
    return total / (24 * days)


def site_linke(folder, lat, lon, alt, month):
    """The turbidity the generator uses at a site (grid value scaled to the site's altitude)."""
    names = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
    col = int(lon + 180) % 360
    with open(os.path.join(folder, "tl_%s.bin" % names[month]), "rb") as f:
        f.seek((1 + min(179, int(lat + 90)) * 360 + col) * 4)
        tl = int.from_bytes(f.read(4), "little", signed=True) / 100.0
    with open(os.path.join(folder, "altitude_1d.bin"), "rb") as f:
        f.seek((1 + min(179, int(90 - lat)) * 360 + col) * 4)
        cell = int.from_bytes(f.read(4), "little", signed=True)
    tl *= math.exp((cell - max(0.0, alt)) / 8435.2)
    return tl * min(1.05, max(0.8, 1.133 - 0.0667 * tl))


PERCENT_FORMAT = "%.0f %%"


def pct(x):
    return PERCENT_FORMAT % (100.0 * x)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--keep")
    ap.add_argument("--irradiance", action="store_true",
                    help="only compare the irradiance of the shipped data set with every station's own sunshine")
    ap.add_argument("--precise", action="store_true", help="shares with one decimal (to compare close variants)")
    ap.add_argument("--forms", action="store_true",
                    help="only compare the sunshine estimate and the radiation grid with each other and the pyranometers")
    args = ap.parse_args()
    if args.precise:
        global PERCENT_FORMAT
        PERCENT_FORMAT = "%.1f %%"
    if args.irradiance:
        irradiance_against_sunshine(args.build)
        return
    if args.forms:
        compare_forms(args.build)
        return

    stations = read_normals()
    classify = koppen_lookup()
    chosen = select(stations, classify)
    radiation = [s for s in stations if complete(s.get("GH"))]
    exclude = {s["key"] for s in chosen} | {s["key"] for s in radiation}

    folder = args.keep or tempfile.mkdtemp(prefix="climdata-loo-")
    os.makedirs(folder, exist_ok=True)
    run_builder(args.build, exclude, folder)
    gen = climgen_call.Generator(os.path.join(args.build, "bin", "Klimovar"))
    data = os.path.join(folder, "")

    def generate(s):
        site = 3 if s["alt"] < 3 else 0  # stations below 3 m count as shore stations
        return gen.monthly(s["lat"], s["lon"], s["alt"], site=site, folder=data)

    print("Leave-one-out validation: %d stations left out of the tables (%d by climate group, %d measuring "
          "global irradiance)" % (len(exclude), len(chosen), len(radiation)))
    print("Stations by Koeppen group: " + ", ".join(
        "%s %d" % (g, sum(1 for s in chosen if s["group"] == g)) for g in "ABCDE"))

    t_err = [[] for _ in range(12)]
    rh_err = {"measured": [[] for _ in range(12)], "vapour pressure": [[] for _ in range(12)]}
    failures = 0
    by_group = {}
    by_class = {}
    for s in chosen:
        r = generate(s)
        if r["status"] is not None:
            failures += 1
            continue
        ref_rh, kind = reference_humidity(s)
        for m in range(12):
            e = r["t"][m] - s["T"][m]
            t_err[m].append(e)
            by_group.setdefault(s["group"], {"t": [], "rh": []})["t"].append(e)
            by_class.setdefault(s["class"], {"t": [], "rh": []})["t"].append(e)
            erh = r["rh"][m] - ref_rh[m]
            rh_err[kind][m].append(erh)
            by_group[s["group"]]["rh"].append(erh)
            by_class[s["class"]]["rh"].append(erh)

    def summary(errs, limit):
        flat = [e for month in errs for e in month]
        if not flat:
            return "no data"
        within = sum(1 for e in flat if abs(e) <= limit) / len(flat)
        mae = statistics.mean(abs(e) for e in flat)
        bias = statistics.mean(flat)
        return "%d station-months, MAE %.2f, bias %+.2f, within %g: %s" % (len(flat), mae, bias, limit, pct(within))

    names = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
    print("Generator failures: %d" % failures)
    print("Temperature (K): " + summary(t_err, 1.0))
    print("  MAE by month: " + " ".join("%s %.2f" % (names[m], statistics.mean(abs(e) for e in t_err[m]))
                                        for m in range(12)))
    both = [rh_err["measured"][m] + rh_err["vapour pressure"][m] for m in range(12)]
    print("Relative humidity (% points), all: " + summary(both, 5.0))
    print("  against measured RH normals: " + summary(rh_err["measured"], 5.0))
    print("  against RH from vapour pressure and temperature: " + summary(rh_err["vapour pressure"], 5.0))
    print("  MAE by month: " + " ".join("%s %.1f" % (names[m], statistics.mean(abs(e) for e in both[m]))
                                        for m in range(12)))
    for g in sorted(by_group):
        t = by_group[g]["t"]
        rh = by_group[g]["rh"]
        print("  group %s: T MAE %.2f K (within 1 K %s), RH MAE %.1f (within 5 %s)" % (
            g, statistics.mean(abs(e) for e in t), pct(sum(1 for e in t if abs(e) <= 1) / len(t)),
            statistics.mean(abs(e) for e in rh), pct(sum(1 for e in rh if abs(e) <= 5) / len(rh))))

    for k in sorted(by_class):
        t = by_class[k]["t"]
        rh = by_class[k]["rh"]
        print("    class %-3s (%2d stations): T MAE %.2f K (within 1 K %s), RH MAE %.1f (within 5 %s), RH bias %+.1f" % (
            k, len(t) // 12, statistics.mean(abs(e) for e in t), pct(sum(1 for e in t if abs(e) <= 1) / len(t)),
            statistics.mean(abs(e) for e in rh), pct(sum(1 for e in rh if abs(e) <= 5) / len(rh)),
            statistics.mean(rh)))

    daily_range(folder, chosen)

    # Annual global irradiance against the stations that measure it.
    rel = []
    rows = []
    for s in radiation:
        r = generate(s)
        if r["status"] is not None:
            continue
        gen_annual = statistics.mean(r["gh"])
        obs_annual = statistics.mean(s["GH"])
        rel.append(gen_annual / obs_annual - 1)
        rows.append((s, r))
    far = [(e, s) for e, (s, _) in zip(rel, rows) if abs(e) > 0.06]
    print("Annual global irradiance vs %d measuring stations: mean abs error %.1f %%, bias %+.1f %%, "
          "within 10 %%: %s" % (len(rel), 100 * statistics.mean(abs(x) for x in rel), 100 * statistics.mean(rel),
                                pct(sum(1 for x in rel if abs(x) <= 0.10) / len(rel))))
    print("  beyond 6 %: " + ", ".join("%s %+.0f %%" % (s["name"][:20], 100 * e) for e, s in sorted(far, key=lambda x: x[0])))

    # Annual irradiance of the left-out stations with sunshine normals against their own
    # estimate from sunshine (the clear-sky form the builder uses).
    rel_sun, by_group_sun, misses = [], {}, []
    for s in chosen:
        if not complete(s.get("SUN")) or complete(s.get("GH")):
            continue
        ref = sunshine_global(folder, s)
        r = generate(s)
        if r["status"] is not None or statistics.mean(ref) <= 0:
            continue
        e = statistics.mean(r["gh"]) / statistics.mean(ref) - 1
        rel_sun.append(e)
        by_group_sun.setdefault(s["group"], []).append(e)
        if abs(e) > 0.06:
            misses.append((e, s))
    if rel_sun:
        print("Annual global irradiance vs %d left-out stations with sunshine: mean abs error %.1f %%, bias %+.1f %%, "
              "within 6 %%: %s, within 10 %%: %s" % (
                  len(rel_sun), 100 * statistics.mean(abs(x) for x in rel_sun), 100 * statistics.mean(rel_sun),
                  pct(sum(1 for x in rel_sun if abs(x) <= 0.06) / len(rel_sun)),
                  pct(sum(1 for x in rel_sun if abs(x) <= 0.10) / len(rel_sun))))
        for g in sorted(by_group_sun):
            xs = by_group_sun[g]
            print("  group %s (%d): bias %+.1f %%, within 6 %%: %s" % (
                g, len(xs), 100 * statistics.mean(xs), pct(sum(1 for x in xs if abs(x) <= 0.06) / len(xs))))
        print("  beyond 6 %: " + ", ".join("%s (%s) %+.0f %%" % (s["name"][:20], s["class"], 100 * e)
                                           for e, s in sorted(misses, key=lambda x: x[0])))

    # Ten sites: monthly irradiance against the clear-sky bound and the station values.
    picks = []
    for s, r in sorted(rows, key=lambda x: x[0]["lat"]):
        if len(picks) < IRRADIANCE_SITES - 3 and all(abs(s["lat"] - o["lat"]) > 3.0 for o, _ in picks):
            picks.append((s, r))
    sunshine = [s for s in chosen if complete(s.get("SUN")) and abs(s["lat"]) < 40]
    sunshine.sort(key=lambda s: s["lat"])
    for s in sunshine[len(sunshine) // 6:: max(1, len(sunshine) // 3)]:
        if len(picks) >= IRRADIANCE_SITES:
            break
        r = generate(s)
        if r["status"] is None:
            picks.append((s, r))
    print("Monthly global irradiance (W/m2) at %d sites: generated, station (measured, or * from sunshine), "
          "clear sky of the site's turbidity" % len(picks))
    worst = 0.0
    for s, r in picks:
        ref = s.get("GH") if complete(s.get("GH")) else None
        mark = ""
        if ref is None:
            ref = sunshine_global(folder, s)
            mark = "*"
        gc = [clear_sky_month(s["lat"], s["alt"], site_linke(folder, s["lat"], s["lon"], s["alt"], m), m)
              for m in range(12)]
        ratio = max(r["gh"][m] / gc[m] for m in range(12) if gc[m] > 5)
        worst = max(worst, ratio)
        print("  %-28s %6.2f %7.2f  G/Gc max %.2f  annual %4.0f / %4.0f%s" % (
            s["name"][:28], s["lat"], s["lon"], ratio, statistics.mean(r["gh"]), statistics.mean(ref), mark))
        print("    gen " + " ".join("%4.0f" % v for v in r["gh"]))
        print("    stn " + " ".join("%4.0f" % v for v in ref))
        print("    Gc  " + " ".join("%4.0f" % v for v in gc))
    print("Highest ratio of generated to clear-sky monthly irradiance at these sites: %.2f" % worst)
    plausibility(folder)

    if not args.keep:
        shutil.rmtree(folder)


def daily_range(folder, chosen):
    """Mean daily range (TX - TN) of the left-out stations against the range of the
    daily temperature record the generator takes for them: the nearest by its
    weighted distance (altitude weight 0.5 km/m, latitude factor); the generator
    spreads that range over the month's days by their irradiance, keeping its mean."""
    import numpy as np
    raw = np.fromfile(os.path.join(folder, "ttdistr.bin"), dtype="<i4").reshape(-1, 320)
    lat, lon, alt = np.radians(raw[:, 2] / 1000.0), np.radians(raw[:, 1] / 1000.0), raw[:, 3].astype(float)
    ranges = np.stack([(raw[:, 4 + 26 * m + 9] - raw[:, 4 + 26 * m + 8]) / 10.0 for m in range(12)], axis=1)
    errors, by_group = [], {}
    for s in chosen:
        if not (complete(s.get("TX")) and complete(s.get("TN"))):
            continue
        p, l = math.radians(s["lat"]), math.radians(s["lon"])
        k2 = ((np.cos(lat) * np.sin(lon) - math.cos(p) * math.sin(l)) ** 2
              + (np.cos(lat) * np.cos(lon) - math.cos(p) * math.cos(l)) ** 2 + (np.sin(lat) - math.sin(p)) ** 2)
        h = 6378.0 * 2 * np.arcsin(np.sqrt(k2) / 2)
        f = 1 + 0.3 * np.abs(np.degrees(lat) - s["lat"]) * ((np.sin(lat) + math.sin(p)) / 2 + 1)
        d = f * np.sqrt(h ** 2 + (0.5 * (alt - max(0.0, s["alt"]))) ** 2)
        i = int(np.argmin(d))
        e = ranges[i] - (np.array(s["TX"]) - np.array(s["TN"]))
        errors.append(e)
        by_group.setdefault(s["group"], []).append(e)
    flat = np.concatenate(errors)
    print("Daily range (K) of %d left-out stations: MAE %.2f, bias %+.2f, within 2 K: %s" % (
        len(errors), np.mean(np.abs(flat)), np.mean(flat), pct(np.mean(np.abs(flat) <= 2))))
    for g in sorted(by_group):
        x = np.concatenate(by_group[g])
        print("  group %s (%d): MAE %.2f, bias %+.2f, within 2 K: %s" % (
            g, len(by_group[g]), np.mean(np.abs(x)), np.mean(x), pct(np.mean(np.abs(x) <= 2))))


def radiation_grid():
    """The CRU CL 1.0 radiation grid as the builder reads it: 12 x 360 x 720, NaN off land."""
    import numpy as np
    grid = np.full((12, 360, 720), np.nan)
    with gzip.open(os.path.join(SOURCES, "climgen", "cru_rad_30m.txt.gz"), "rt") as f:
        for line in f:
            if not line.startswith("#"):
                p = line.split()
                grid[:, int(p[0]), int(p[1])] = [float(x) for x in p[2:]]

    def at(lat, lon):
        """Bilinear between the land cells around (lat, lon), as the builder's RadiationAt; None off land."""
        y, x = (89.75 - lat) * 2, (lon + 179.75) * 2
        r0, c0 = int(math.floor(y)), int(math.floor(x))
        total, weights = np.zeros(12), 0.0
        for dr in (0, 1):
            for dc in (0, 1):
                v = grid[:, min(359, max(0, r0 + dr)), (c0 + dc) % 720]
                if not np.isnan(v[0]):
                    w = ((y - r0) if dr else 1 - (y - r0)) * ((x - c0) if dc else 1 - (x - c0)) + 1e-6
                    total += w * v
                    weights += w
        return total / weights if weights else None
    return at


def compare_forms(build):
    """The two irradiance estimates the builder combines, against each other and against the
    stations that measure irradiance: the sunshine estimate G = Gc (a + b S/S0) at every station
    with sunshine normals, and the radiation grid (1961-90) at the same place; ratios by Koeppen
    class, by annual mean vapour pressure and by latitude."""
    import numpy as np
    folder = os.path.join(build, "bin", "Klimovar")
    classify = koppen_lookup()
    radiation = radiation_grid()
    print("Annual irradiance at the measuring stations: sunshine estimate and radiation grid against the measurement")
    ratios, by_class, by_vp, by_lat = [], {}, {}, {}
    for s in read_normals():
        has_sun, has_gh = complete(s.get("SUN")), complete(s.get("GH"))
        if not has_sun and not has_gh:
            continue
        grid = radiation(s["lat"], s["lon"])
        sun = sunshine_global(folder, s) if has_sun else None
        if has_gh:
            gh = statistics.mean(s["GH"])
            print("  %-26s %6.2f  sunshine %s  grid %s" % (
                s["name"][:26], s["lat"], "%+5.1f %%" % (100 * (statistics.mean(sun) / gh - 1)) if sun else "   -   ",
                "%+5.1f %%" % (100 * (grid.mean() / gh - 1)) if grid is not None else "   -"))
        if sun is None or grid is None:
            continue
        e = statistics.mean(sun) / grid.mean() - 1
        ratios.append(e)
        by_class.setdefault(classify(s["lat"], s["lon"]) or "?", []).append(e)
        if complete(s.get("VP")):
            vp = statistics.mean(s["VP"])
            by_vp.setdefault(min(30, int(vp // 4) * 4), []).append(e)
        by_lat.setdefault(min(60, int(abs(s["lat"]) // 10) * 10), []).append(e)
    print("Sunshine estimate over radiation grid at %d stations with sunshine normals (median, stations):" % len(ratios))
    for title, groups, label in (("Koeppen class", by_class, "%s"), ("vapour pressure, hPa from", by_vp, "%d"),
                                 ("latitude, degrees from", by_lat, "%d")):
        print("  by %s: " % title + ", ".join("%s %+.0f %% (%d)" % (label % k, 100 * np.median(v), len(v))
                                               for k, v in sorted(groups.items())))


NAMED_SITES = ["LOCARNO", "LUGANO", "MAGADINO", "STABIO", "CHUR", "DAVOS", "SAENTIS", "SANTIS", "JUNGFRAUJOCH",
               "BELMULLET", "TORSHAVN", "BERGEN", "STORNOWAY", "LERWICK", "REYKJAVIK"]


def irradiance_against_sunshine(build):
    """Generated annual and monthly irradiance of the shipped data set at every station with
    sunshine normals (or measured irradiance), against its own value: measured, else
    the clear-sky form of the builder from the station's sunshine hours."""
    stations = read_normals()
    classify = koppen_lookup()
    gen = climgen_call.Generator(os.path.join(build, "bin", "Klimovar"))
    rel, monthly, by_group, named = [], [], {}, []
    failures = 0
    for s in stations:
        measured = complete(s.get("GH"))
        if not measured and not complete(s.get("SUN")):
            continue
        ref = s["GH"] if measured else sunshine_global(os.path.join(build, "bin", "Klimovar"), s)
        if statistics.mean(ref) <= 0:
            continue
        r = gen.monthly(s["lat"], s["lon"], s["alt"], site=3 if s["alt"] < 3 else 0)
        if r["status"] is not None:
            failures += 1
            continue
        e = statistics.mean(r["gh"]) / statistics.mean(ref) - 1
        rel.append(e)
        monthly += [r["gh"][m] / ref[m] - 1 for m in range(12) if ref[m] > 20]
        k = classify(s["lat"], s["lon"]) or "?"
        by_group.setdefault(k[0], []).append(e)
        if any(n in s["name"].upper() for n in NAMED_SITES) and s["country"] in (
                "Switzerland", "Ireland", "Norway", "United Kingdom", "Uk", "Faroe Islands", "The Faroe Islands",
                "Iceland", "Denmark"):
            named.append((s, statistics.mean(r["gh"]), statistics.mean(ref), measured))
    within = lambda xs, lim: pct(sum(1 for x in xs if abs(x) <= lim) / len(xs))
    print("Irradiance of the shipped data set at %d stations with sunshine or measured irradiance (%d failed):"
          % (len(rel), failures))
    print("  annual: mean abs error %.1f %%, bias %+.1f %%, within 6 %%: %s, within 10 %%: %s" % (
        100 * statistics.mean(abs(x) for x in rel), 100 * statistics.mean(rel), within(rel, 0.06), within(rel, 0.10)))
    print("  monthly (months above 20 W/m2): mean abs error %.1f %%, within 10 %%: %s" % (
        100 * statistics.mean(abs(x) for x in monthly), within(monthly, 0.10)))
    for g in sorted(by_group):
        xs = by_group[g]
        print("  group %s (%d): annual bias %+.1f %%, within 6 %%: %s" % (g, len(xs), 100 * statistics.mean(xs),
                                                                         within(xs, 0.06)))
    for s, g, ref, measured in sorted(named, key=lambda x: x[0]["name"]):
        print("  %-28s %5.0f m  generated %6.1f kWh/m2a, station %6.1f%s (%+.0f %%)" % (
            s["name"][:28], s["alt"], g * 8.76, ref * 8.76, "" if measured else "*", 100 * (g / ref - 1)))


def satellite_value(folder, lat, lon, month):
    """The substitute satellite value at a site, interpolated as the generator does."""
    names = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
    g, h = int((62 - lat) * 3), int((lon + 180) * 3)
    centre_r = lambda r: 62 - r / 3 - 1 / 6
    centre_c = lambda c: -180 + c / 3 + 1 / 6
    c0 = h - 1 if lon < centre_c(h) else h
    r0 = g if lat < centre_r(g) else g - 1
    total = weights = 0.0
    with open(os.path.join(folder, "ghsat_%s_v6.bin" % names[month]), "rb") as f:
        for r in (r0, r0 + 1):
            for c in (c0, c0 + 1):
                f.seek((1 + r * 1080 + c % 1080) * 4)
                v = int.from_bytes(f.read(4), "little", signed=True)
                d = math.hypot(lat - centre_r(r), lon - centre_c(c)) / 0.4716
                if d == 0:
                    return v
                w = (1 - d * d) / (d * d)
                total += w * v
                weights += w
    return total / weights


def plausibility(folder):
    """Share of substitute satellite values that pass the generator's test against its clear sky."""
    rng = random.Random(7)
    terrain = os.path.join(folder, "tbase_30d.bin")
    passed = clipped = rejected = 0
    sites = 0
    with open(terrain, "rb") as f:
        while sites < 150:
            lat, lon = rng.uniform(-60, 60), rng.uniform(-180, 180)
            f.seek((1 + int((lat + 90) * 2) * 720 + int((lon + 180) * 2)) * 4)
            alt = int.from_bytes(f.read(4), "little", signed=True)
            if alt <= 0:
                continue
            sites += 1
            for m in range(12):
                gc = clear_sky_month(lat, alt, site_linke(folder, lat, lon, alt, m), m)
                g = satellite_value(folder, lat, lon, m)
                if g != 0 and 0.2 * gc <= g <= 1.1 * gc:
                    passed += 1
                elif 0.15 * gc < g < 1.15 * gc and g != 0:
                    clipped += 1
                else:
                    rejected += 1
    n = passed + clipped + rejected
    print("Substitute satellite values at %d random land sites (site month by month): %s pass the clear-sky "
          "test, %s are clipped to it, %s are rejected" % (sites, pct(passed / n), pct(clipped / n),
                                                           pct(rejected / n)))


SUNSHINE_A, SUNSHINE_B = 0.367, 0.629  # as the builder uses them (tools/climdata/BuildClimateData.cpp)


def relative_sunshine(lat, month, hours):
    first = [1, 32, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335][month]
    days = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31][month]
    phi = math.radians(lat)
    possible = 0.0
    for j in range(first, first + days):
        delta = 0.409 * math.sin(2 * math.pi / 365 * j - 1.39)
        possible += 24 / math.pi * math.acos(max(-1.0, min(1.0, -math.tan(phi) * math.tan(delta))))
    return min(1.0, hours / possible) if possible > 0 else 0.0


def sunshine_global(folder, s):
    """A station's own irradiance from its sunshine as the builder derives it:
    G = Gc (a + b S/S0) with the clear sky Gc of its altitude and turbidity."""
    return [clear_sky_month(s["lat"], s["alt"], site_linke(folder, s["lat"], s["lon"], s["alt"], m), m)
            * (SUNSHINE_A + SUNSHINE_B * relative_sunshine(s["lat"], m, s["SUN"][m])) for m in range(12)]


if __name__ == "__main__":
    main()
