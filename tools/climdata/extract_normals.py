#!/usr/bin/python3
"""Extracts the measured monthly normals the climate generator's tables are
built from, out of the WMO Climatological Normals 1991-2020 (composite files
and per-station data sheets), into one compact, gzip-compressed text file.

Only measurements go in, converted to common units; every modelled quantity
(dew point from vapour pressure, irradiance from sunshine, daily statistics)
is derived later by the build step, so the committed file stays a faithful,
reviewable extract of the source.

Output lines (comma separated, "" = missing month):
  S,<key>,<lat>,<lon>,<alt m>,<country>,<name>   a station
  <Q>,<Jan>..<Dec>                               a quantity of the station above
Quantities: T mean, TX mean daily maximum, TN mean daily minimum (degC);
THI / TLO highest / lowest daily mean temperature of the month in 1991-2020
(degC); VP mean vapour pressure (hPa); TD mean dew point (degC); RH mean
relative humidity (%); WS mean wind speed (m/s); SUN sunshine duration
(hours per month); GH global irradiance (W/m2, 24-hour mean).

Usage: extract_normals.py <wmo-normals-1991-2020 folder> <output .csv.gz>
"""
import csv
import glob
import gzip
import io
import math
import os
import re
import sys

DAYS = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]
QUANTITIES = ["T", "TX", "TN", "THI", "TLO", "VP", "TD", "RH", "WS", "SUN", "GH"]

# Plausible ranges of monthly values; anything outside is a transcription or
# unit error of the source and is dropped.
RANGES = {
    "T": (-75, 45), "TX": (-70, 52), "TN": (-80, 40), "THI": (-65, 50), "TLO": (-85, 40),
    "VP": (0.01, 45), "TD": (-80, 32), "RH": (3, 100), "WS": (0, 30),
    "SUN": (0, 24 * 31), "GH": (0, 420),
}


def number(text):
    text = text.strip().strip('"').strip()
    if not text:
        return None
    try:
        v = float(text)
    except ValueError:
        return None
    if v <= -99 or math.isnan(v):
        return None
    return v


def months_of(fields):
    values = [number(f) if i < len(fields) else None for i, f in enumerate(fields[:12])]
    values += [None] * (12 - len(values))
    return values


def parse_angle(text):
    """Degrees from forms like 46|59|27|N, 46|59|N, 07|27|51|E, 15 47 S, -12.5."""
    text = text.strip().strip('"').upper()
    hemi = re.findall(r"[NSEW]", text)
    parts = [p for p in re.split(r"[|\s]+", re.sub(r"[NSEW]", " ", text)) if p.strip()]
    try:
        nums = [float(p) for p in parts]
    except ValueError:
        return None
    if not nums:
        return None
    if len(nums) == 1:
        v = abs(nums[0])
        sign = -1 if nums[0] < 0 else 1
    else:
        v = nums[0] + nums[1] / 60.0 + (nums[2] / 3600.0 if len(nums) > 2 else 0.0)
        sign = 1
    if hemi and hemi[-1] in "SW":
        sign = -1
    return sign * v


def clean(q, values):
    lo, hi = RANGES[q]
    return [v if v is not None and lo <= v <= hi else None for v in values]


class Station:
    def __init__(self, wmo, lat, lon, alt, country, name):
        self.wmo, self.lat, self.lon, self.alt = wmo, lat, lon, alt
        self.country, self.name = country, name
        self.q = {}

    def put(self, q, values, replace=False):
        values = clean(q, values)
        if not any(v is not None for v in values):
            return
        old = self.q.get(q)
        if old is None or replace:
            self.q[q] = values
        else:  # fill months the first source left empty
            self.q[q] = [a if a is not None else b for a, b in zip(old, values)]


def sheet_blocks(lines):
    """Yields (code, name, units, rows) for every parameter block of a sheet."""
    i = 0
    while i < len(lines):
        row = lines[i]
        if row and row[0].strip() == "Parameter_Code" and i + 1 < len(lines):
            head = lines[i + 1] + ["", "", ""]
            code, name, units = head[0].strip(), head[1].strip().strip('"'), head[2].strip()
            rows = []
            j = i + 2
            while j < len(lines) and not (lines[j] and lines[j][0].strip() == "Parameter_Code"):
                r = lines[j]
                if len(r) >= 16 and r[0].strip() not in ("", "WMO_Number"):
                    rows.append(r)
                j += 1
            # the rows of the block's own code; a block whose rows all carry another code
            # (a misprinted head) keeps them
            own = [r for r in rows if r[1].strip() == code]
            yield code, name, units, own if own or len({r[1].strip() for r in rows}) != 1 else rows
            i = j
        else:
            i += 1


def calc_row(rows, names):
    for r in rows:
        if r[2].strip().lower() in names:
            return months_of(r[4:16])
    return None


def read_sheet(path):
    raw = open(path, "rb").read()
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError:
        text = raw.decode("latin-1")
    lines = list(csv.reader(io.StringIO(text, newline="")))
    country = name = ""
    wmo = lat = lon = alt = None
    for k, row in enumerate(lines):
        if not row:
            continue
        key = row[0].strip()
        if key == "Country_Name" and len(row) > 1:
            country = row[1].strip()
        elif key == "Station_Name" and len(row) > 1:
            name = row[1].strip()
        elif key == "WMO_Number" and len(row) > 3 and row[1].strip() == "Latitude" and k + 1 < len(lines):
            h = lines[k + 1] + ["", "", "", ""]
            wmo = h[0].strip()
            lat, lon = parse_angle(h[1]), parse_angle(h[2])
            alt = number(h[3])
            break
    if lat is None or lon is None or not (-90 <= lat <= 90) or not (-180 <= lon <= 180):
        return None
    st = Station(wmo, lat, lon, alt, country, name)
    for code, pname, units, rows in sheet_blocks(lines):
        low = pname.lower().replace(" ", "_")
        if code == "5" and "mean_temperature" in low:
            st.put("T", calc_row(rows, {"mean"}) or [None] * 12)
        elif code == "3" and "maximum_temperature" in low:
            st.put("TX", calc_row(rows, {"mean"}) or [None] * 12)
        elif code == "4" and "minimum_temperature" in low:
            st.put("TN", calc_row(rows, {"mean"}) or [None] * 12)
        elif code == "20" and "mean" in low and ("highest" in low or "hiqhest" in low):
            st.put("THI", calc_row(rows, {"max"}) or [None] * 12)
        elif code == "21" and "mean" in low and "lowest" in low:
            st.put("TLO", calc_row(rows, {"min"}) or [None] * 12)
        elif code == "7" and "vapor" in low:
            st.put("VP", calc_row(rows, {"mean"}) or [None] * 12)
        elif code == "39" and "dewpoint" in low:
            st.put("TD", calc_row(rows, {"mean"}) or [None] * 12)
        elif code == "38" and "relative" in low and "lowest" not in low and units.strip() == "%":
            st.put("RH", calc_row(rows, {"mean"}) or [None] * 12)
        elif code == "8" and "sunshine" in low:
            st.put("SUN", calc_row(rows, {"sum"}) or [None] * 12)
        elif code == "34" and "wind" in low and "speed" in low and "highest" not in low:
            v = calc_row(rows, {"mean"})
            if v is not None:
                u = units.lower()
                if u in ("km/h",):
                    v = [x / 3.6 if x is not None else None for x in v]
                elif u not in ("m/s", "m/sec"):
                    v = None
            if v is not None:
                st.put("WS", v)
        elif "global_solar" in low and code in ("31", "32") and units.startswith("MJ/m"):
            # Global radiation is parameter 31; one Slovak sheet heads its block 32 with the
            # unit "MJ/m3", and the Slovak sheets label their monthly sums "Mean".
            v = calc_row(rows, {"sum"})
            mean = calc_row(rows, {"mean"}) if v is None else None
            if mean is not None and max((x for x in mean if x is not None), default=0) > 60:
                v = mean  # more than any day can receive: monthly sums
            if v is not None:  # monthly sums of MJ/m2 to a 24-hour mean in W/m2
                v = [x * 1e6 / (86400 * d) if x is not None else None for x, d in zip(v, DAYS)]
            elif mean is not None:  # daily means of MJ/m2
                v = [x * 1e6 / 86400 if x is not None else None for x in mean]
            if v is not None:
                st.put("GH", v)
    return st


COMPOSITE = {"TAVG": "T", "TMAX": "TX", "TMIN": "TN", "MNVP": "VP", "TSUN": "SUN"}


def read_composites(folder):
    """Station -> {quantity: months} from the composite files, keyed by position."""
    out = {}
    for elem, q in COMPOSITE.items():
        path = os.path.join(folder, "wmo_normals_9120_%s.csv" % elem)
        with open(path, encoding="latin-1", newline="") as f:
            rows = list(csv.reader(f))
        for r in rows[1:]:
            if len(r) < 21:
                continue
            lat, lon, alt = number(r[4]), number(r[5]), number(r[6])
            if lat is None or lon is None or not (-90 <= lat <= 90) or not (-180 <= lon <= 180):
                continue
            wmo = r[2].strip().lstrip("0") or "0"
            key = (wmo, round(lat, 1), round(lon, 1))
            st = out.get(key)
            if st is None:
                st = out[key] = Station(wmo, lat, lon, alt, r[7].strip(), r[8].strip())
            st.put(q, months_of(r[9:21]))
    return out


def near(a, b, tol=0.15):
    return abs(a.lat - b.lat) <= tol and abs(a.lon - b.lon) <= tol


def merge(sheets, composites):
    """Sheets first; composite rows add stations and months the sheets lack."""
    by_wmo = {}
    for s in sheets:
        by_wmo.setdefault(s.wmo.lstrip("0") or "0", []).append(s)
    result = list(sheets)
    for c in composites.values():
        match = None
        if c.wmo != "99999999":
            for s in by_wmo.get(c.wmo, []):
                if near(s, c):
                    match = s
                    break
        if match is None:
            result.append(c)
            continue
        # The composite's decimal position is more precise than a sheet's minutes.
        match.lat, match.lon = c.lat, c.lon
        if match.alt is None:
            match.alt = c.alt
        for q, v in c.q.items():
            match.put(q, v)
    return result


def dedupe(stations):
    """Drops exact duplicates (same position and same temperature normals)."""
    seen = {}
    out = []
    for s in stations:
        key = (round(s.lat, 2), round(s.lon, 2), tuple(s.q.get("T") or ()), tuple(s.q.get("SUN") or ()))
        if key in seen:
            other = seen[key]
            for q, v in s.q.items():
                other.put(q, v)
            continue
        seen[key] = s
        out.append(s)
    return out


def fmt(v):
    if v is None:
        return ""
    s = "%.1f" % v
    return "0.0" if s == "-0.0" else s


def main():
    src, dst = sys.argv[1], sys.argv[2]
    sheets = []
    for path in sorted(glob.glob(os.path.join(src, "stations", "*", "*", "CSV", "*.csv"))):
        st = read_sheet(path)
        if st is not None:
            sheets.append(st)
    stations = dedupe(merge(sheets, read_composites(os.path.join(src, "composite"))))
    stations = [s for s in stations if s.q]
    stations.sort(key=lambda s: (-s.lat, s.lon))
    used = set()
    spare = 900000
    text = io.StringIO()
    text.write("# WMO Climatological Normals 1991-2020, extracted by tools/climdata/extract_normals.py\n")
    for s in stations:
        key = int(s.wmo) if s.wmo.isdigit() and 0 < int(s.wmo) < 99999999 else 0
        if key == 0 or key in used:  # stations without a usable or unique number get one from 900000 up
            while spare in used:
                spare += 1
            key = spare
        used.add(key)
        alt = s.alt if s.alt is not None and -450 < s.alt < 6000 else 0.0
        name = s.name.replace(",", " ")
        country = s.country.replace(",", " ").title()
        text.write("S,%d,%.4f,%.4f,%.0f,%s,%s\n" % (key, s.lat, s.lon, alt, country, name))
        for q in QUANTITIES:
            if q in s.q:
                text.write(q + "," + ",".join(fmt(v) for v in s.q[q]) + "\n")
    with gzip.GzipFile(dst, "wb", compresslevel=9, mtime=0) as f:
        f.write(text.getvalue().encode("utf-8"))
    counts = {q: sum(1 for s in stations if q in s.q) for q in QUANTITIES}
    print("%d stations; %s" % (len(stations), counts))


if __name__ == "__main__":
    main()
