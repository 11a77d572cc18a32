#!/usr/bin/python3
"""Extracts the CRU monthly land climatologies (1961-90) that the climate data
builder uses as a background between stations into compact, gzip-compressed
text files:

  cru_points.csv.gz   CRU CL 2.0 (10 arc-minute grid) values at the points of
                      the GSOD stations, one line per distinct 10' cell:
                      lat,lon,elev then 12 relative humidities (%),
                      12 sunshine fractions (% of the possible),
                      12 diurnal temperature ranges (degC) and 12 mean
                      temperatures (degC), one decimal each, then the mean
                      terrain altitude of the 10' cell (m; the altitude the
                      grid's temperature belongs to; empty over sea).
  cru_rad_30m.txt.gz  CRU CL 1.0 surface global radiation (the 1999-01 file of
                      crad6190.zip), W/m2 monthly means rounded to integers,
                      one line per land cell of the half-degree grid:
                      "row col" (row 0 at 89.75N going south, column 0 at
                      179.75W going east) then 12 values.

Usage: extract_cru.py <shared data folder> <output folder>
Needs the Debian packages python3-numpy and python3-h5py (the terrain of
elevation/Altitude.h5).
"""
import csv
import gzip
import io
import os
import sys
import warnings
import zipfile

import numpy as np


def write_gz(path, text):
    with gzip.GzipFile(path, "wb", compresslevel=9, mtime=0) as f:
        f.write(text.encode("ascii"))


def read_grid(zip_path, member):
    """12 months x 360 rows (north first) x 720 columns (0.25E eastwards); NaN = missing."""
    with zipfile.ZipFile(zip_path) as z:
        lines = z.read(member).decode("ascii").splitlines()
    rows = []
    for line in lines[2:]:
        if not line.strip():
            continue
        rows.append([int(line[i:i + 5]) for i in range(0, 3600, 5)])
    grid = np.array(rows, dtype=np.float64).reshape(12, 360, 720)
    grid[grid <= -9999] = np.nan
    return grid


def radiation(src, dst):
    grid = read_grid(os.path.join(src, "cru-cl-1.0", "crad6190.zip"), "crad6190")
    # columns from 0.25E eastwards -> from 179.75W eastwards
    grid = np.roll(grid, 360, axis=2)
    out = ["# CRU CL 1.0 surface global radiation 1961-90 (crad6190, 1999-01), W/m2; "
           "row col (0.5 deg, 89.75N south, 179.75W east) Jan..Dec"]
    for r in range(360):
        for c in range(720):
            v = grid[:, r, c]
            if np.all(np.isfinite(v)):
                out.append("%d %d " % (r, c) + " ".join(str(int(x)) for x in np.rint(v)))
    write_gz(os.path.join(dst, "cru_rad_30m.txt.gz"), "\n".join(out) + "\n")
    return len(out) - 1


def cell_altitudes(shared):
    """Mean terrain altitude (m) of every 10' cell: the four 5' cells of elevation/Altitude.h5
    (row 0 at 90N going south, column 0 at 180W; altitude = value * 28 - 450, 255 = sea),
    NaN where all four are sea. Indexed [row from 90N, column from 180W]."""
    import h5py
    with h5py.File(os.path.join(shared, "elevation", "Altitude.h5"), "r") as f:
        raw = f["Altitude"][:].astype(np.float64)
    alt = np.where(raw == 255, np.nan, raw * 28.0 - 450.0).reshape(1080, 2, 2160, 2)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", RuntimeWarning)  # all four cells sea: NaN, as wanted
        return np.nanmean(np.nanmean(alt, axis=3), axis=1)


def points(src, dst, altitudes):
    path = os.path.join(src, "cru-cl-2.0-at-stations", "cru_cl_2_0_at_gsod_stations.csv.gz")
    seen = {}
    with gzip.open(path, "rt", encoding="utf-8", errors="replace") as f:
        for row in csv.DictReader(f):
            try:
                lat, lon = float(row["LAT"]), float(row["LON"])
                elev = float(row["ELEV_M"]) if row["ELEV_M"] not in ("", "NA") else float("nan")
                values = [float(row["%s_%02d" % (q, m)]) for q in ("reh", "sun", "dtr", "tmp") for m in range(1, 13)]
            except (ValueError, KeyError, TypeError):
                continue
            if not (-90 <= lat <= 90 and -180 <= lon <= 360) or any(v != v for v in values):
                continue
            if lon > 180:
                lon -= 360
            cell = (int(np.floor((lat + 90) * 6)), int(np.floor((lon + 180) * 6)))
            if cell in seen:
                continue  # the same 10' cell: the same values
            seen[cell] = (lat, lon, elev, values)
    out = ["# CRU CL 2.0 (10') 1961-90 at GSOD station points, one per 10' cell: "
           "lat,lon,elev,reh Jan..Dec (%),sun Jan..Dec (% of possible),dtr Jan..Dec (degC),"
           "tmp Jan..Dec (degC),mean terrain altitude of the 10' cell (m)"]
    for cell in sorted(seen):
        lat, lon, elev, values = seen[cell]
        e = "" if elev != elev else "%.0f" % elev
        a = altitudes[min(1079, int((90 - lat) * 6)), int((lon + 180) * 6) % 2160]
        out.append("%.3f,%.3f,%s," % (lat, lon, e) + ",".join("%.1f" % v for v in values) + "," +
                   ("" if a != a else "%.0f" % a))
    write_gz(os.path.join(dst, "cru_points.csv.gz"), "\n".join(out) + "\n")
    return len(out) - 1


def main():
    src = os.path.join(sys.argv[1], "cru-climatology")
    dst = sys.argv[2]
    print("radiation cells:", radiation(src, dst))
    print("10' points:", points(src, dst, cell_altitudes(sys.argv[1])))


if __name__ == "__main__":
    main()
