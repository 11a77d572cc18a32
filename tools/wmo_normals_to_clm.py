#!/usr/bin/env python3
"""Builds the shipped climates (data/CLM/*.CLM) from the WMO Climatological Normals 1991-2020.

For each station of the table below (every Swiss station of the normals and the main
cities of other European countries) it reads the composite normals of the mean daily
temperature (TAVG), the mean daily minimum temperature (TMIN) and the mean vapour
pressure (MNVP) and writes one climate:

- monthly temperature ("Te Mth", and "HumTeMth" of the humidity set): TAVG;
- annual mean temperature ("Te avr"): the normals' annual TAVG;
- minimum temperature ("Te min", "HumTeMin"): the mean daily minimum of the coldest
  month (the lowest monthly TMIN); the normals hold no design temperature;
- monthly relative humidity ("HumRelHum"): the measured monthly mean relative humidity
  of the station's data sheet (WMO parameter 38, as extracted into
  data/sources/climgen/normals.csv.gz) wherever the normals give it; for a month without
  it, the mean vapour pressure over the saturation pressure at the monthly mean
  temperature, with the saturation formula of the condensation calculation (EN ISO 13788:
  over water from 0 degrees C, over ice below), at most 1. The ratio of the means is not
  the mean of the hourly ratios: vapour pressure over saturation at the mean temperature
  runs about 5 points above the measured humidity in lowland winters (Bern January 88.8
  against 83.9 %) and reaches 100 % in cold valleys, hence measured humidity first;
- position and altitude of the station; irradiance arrays empty.

A station without all twelve months of the three parameters is left out (and listed).
Files: one ".CLM" per country, "WMO-Normals-<country code>.CLM", INI version 2, CR LF
line ends, Windows-1252 when every character fits, else UTF-8 -- the form the program's
climate writer produces. Climate ids are fixed: the program's default climate id for
Bern-Zollikofen, a name-based UUID of the WMO station number for the others.

Run: python3 tools/wmo_normals_to_clm.py --normals ../shared/data/wmo-normals-1991-2020 --out data/CLM
"""
import argparse
import csv
import gzip
import math
import os
import sys
import uuid

REFERENCE = "WMO Climatological Normals 1991-2020"
DEFAULT_CLIMATE_ID = "26349B37-FEE1-47A4-8C62-FEC7DEE360A9"
DEFAULT_STATION = "06631"  # Bern-Zollikofen, on the Swiss plateau
ID_NAMESPACE = uuid.UUID("7d5a1c0e-3f9b-4e57-9a57-6b1f0c2e4d10")  # fixed: ids must not change between runs

# WMO number: (name, country code, canton or region)
STATIONS = {
    # Switzerland (and Vaduz, Liechtenstein, which the normals list with it)
    "06679": ("Aadorf-Tänikon", "CH", "TG"),
    "06756": ("Acquarossa-Comprovasco", "CH", "TI"),
    "06735": ("Adelboden", "CH", "BE"),
    "06712": ("Aigle", "CH", "VD"),
    "06672": ("Altdorf", "CH", "UR"),
    "06695": ("Andermatt", "CH", "UR"),
    "06785": ("Arosa", "CH", "GR"),
    "06686": ("Bad Ragaz", "CH", "SG"),
    "06601": ("Basel-Binningen", "CH", "BL"),
    "06631": ("Bern-Zollikofen", "CH", "BE"),
    "06725": ("Blatten (Lötschental)", "CH", "VS"),
    "06633": ("Buchs-Aarau", "CH", "AG"),
    "06778": ("Buffalora", "CH", "GR"),
    "06619": ("Bullet-La Frétaz", "CH", "VD"),
    "06605": ("Chasseral", "CH", "BE"),
    "06627": ("Château-d'Œx", "CH", "VD"),
    "06608": ("Chaumont", "CH", "NE"),
    "06786": ("Chur", "CH", "GR"),
    "06759": ("Cimetta", "CH", "TI"),
    "06717": ("Col du Grand-Saint-Bernard", "CH", "VS"),
    "06784": ("Davos", "CH", "GR"),
    "06602": ("Delémont", "CH", "JU"),
    "06782": ("Disentis", "CH", "GR"),
    "06693": ("Ebnat-Kappel", "CH", "SG"),
    "06675": ("Einsiedeln", "CH", "SZ"),
    "06682": ("Elm", "CH", "GL"),
    "06655": ("Engelberg", "CH", "OW"),
    "06722": ("Evolène-Villa", "CH", "VS"),
    "06616": ("Fahy", "CH", "JU"),
    "06625": ("Fribourg-Grangeneuve", "CH", "FR"),
    "06700": ("Genève-Cointrin", "CH", "GE"),
    "06685": ("Glarus", "CH", "GL"),
    "06728": ("Grächen", "CH", "VS"),
    "06744": ("Grimsel Hospiz", "CH", "BE"),
    "06758": ("Grono", "CH", "GR"),
    "06750": ("Gütsch ob Andermatt", "CH", "UR"),
    "06621": ("Güttingen", "CH", "TG"),
    "06624": ("Hallau", "CH", "SH"),
    "06689": ("Hörnli", "CH", "ZH"),
    "06734": ("Interlaken", "CH", "BE"),
    "06730": ("Jungfraujoch", "CH", "VS"),
    "06635": ("Koppigen", "CH", "BE"),
    "06617": ("La Brévine", "CH", "NE"),
    "06612": ("La Chaux-de-Fonds", "CH", "NE"),
    "06702": ("La Dôle", "CH", "VD"),
    "06638": ("Langnau im Emmental", "CH", "BE"),
    "06609": ("Le Moléson", "CH", "FR"),
    "06760": ("Locarno-Monti", "CH", "TI"),
    "06770": ("Lugano", "CH", "TI"),
    "06650": ("Luzern", "CH", "LU"),
    "06762": ("Magadino-Cadenazzo", "CH", "TI"),
    "06637": ("Meiringen", "CH", "BE"),
    "06724": ("Montana", "CH", "VS"),
    "06639": ("Napf", "CH", ""),
    "06604": ("Neuchâtel", "CH", "NE"),
    "06705": ("Nyon-Changins", "CH", "VD"),
    "06610": ("Payerne", "CH", "VD"),
    "06659": ("Pilatus", "CH", ""),
    "06753": ("Piotta", "CH", "TI"),
    "06791": ("Piz Corvatsch", "CH", "GR"),
    "06628": ("Plaffeien", "CH", "FR"),
    "06794": ("Poschiavo-Robbia", "CH", "GR"),
    "06711": ("Pully", "CH", "VD"),
    "06645": ("Rünenberg", "CH", "BL"),
    "06680": ("Säntis", "CH", ""),
    "06623": ("Salen-Reutenen", "CH", "TG"),
    "06792": ("Samedan", "CH", "GR"),
    "06783": ("San Bernardino", "CH", "GR"),
    "06620": ("Schaffhausen", "CH", "SH"),
    "06798": ("Scuol", "CH", "GR"),
    "06779": ("Segl-Maria", "CH", "GR"),
    "06720": ("Sion", "CH", "VS"),
    "06771": ("Stabio", "CH", "TI"),
    "06796": ("Sta. Maria, Val Müstair", "CH", "GR"),
    "06681": ("St. Gallen", "CH", "SG"),
    "06745": ("Ulrichen", "CH", "VS"),
    "06727": ("Visp", "CH", "VS"),
    "06673": ("Wädenswil", "CH", "ZH"),
    "06780": ("Weissfluhjoch", "CH", "GR"),
    "06643": ("Wynau", "CH", "BE"),
    "06748": ("Zermatt", "CH", "VS"),
    "06664": ("Zürich-Affoltern", "CH", "ZH"),
    "06660": ("Zürich-Fluntern", "CH", "ZH"),
    "06670": ("Zürich-Kloten", "CH", "ZH"),
    "06990": ("Vaduz", "LI", ""),
    # France
    "07156": ("Paris-Montsouris", "FR", "Île-de-France"),
    "07480": ("Lyon-Bron", "FR", "Auvergne-Rhône-Alpes"),
    "07650": ("Marseille-Marignane", "FR", "Provence-Alpes-Côte d'Azur"),
    "07510": ("Bordeaux-Mérignac", "FR", "Nouvelle-Aquitaine"),
    "07190": ("Strasbourg-Entzheim", "FR", "Grand Est"),
    "07015": ("Lille-Lesquin", "FR", "Hauts-de-France"),
    "07222": ("Nantes-Bouguenais", "FR", "Pays de la Loire"),
    "07630": ("Toulouse-Blagnac", "FR", "Occitanie"),
    "07690": ("Nice", "FR", "Provence-Alpes-Côte d'Azur"),
    # Germany
    "10381": ("Berlin-Dahlem", "DE", "Berlin"),
    "10147": ("Hamburg-Fuhlsbüttel", "DE", "Hamburg"),
    "10865": ("München-Stadt", "DE", "Bayern"),
    "10637": ("Frankfurt am Main", "DE", "Hessen"),
    "10513": ("Köln/Bonn", "DE", "Nordrhein-Westfalen"),
    "10739": ("Stuttgart-Schnarrenberg", "DE", "Baden-Württemberg"),
    "10488": ("Dresden-Klotzsche", "DE", "Sachsen"),
    "10338": ("Hannover", "DE", "Niedersachsen"),
    "10763": ("Nürnberg", "DE", "Bayern"),
    "10469": ("Leipzig/Halle", "DE", "Sachsen"),
    # Italy
    "16239": ("Roma-Ciampino", "IT", "Lazio"),
    "16080": ("Milano-Linate", "IT", "Lombardia"),
    "16105": ("Venezia-Tessera", "IT", "Veneto"),
    "16170": ("Firenze-Peretola", "IT", "Toscana"),
    "16120": ("Genova-Sestri", "IT", "Liguria"),
    "16110": ("Trieste", "IT", "Friuli-Venezia Giulia"),
    "16061": ("Torino-Bric della Croce", "IT", "Piemonte"),
    # Austria
    "11035": ("Wien-Hohe Warte", "AT", "Wien"),
    "11120": ("Innsbruck-Flughafen", "AT", "Tirol"),
    "11240": ("Graz-Flughafen", "AT", "Steiermark"),
    "11150": ("Salzburg-Flughafen", "AT", "Salzburg"),
    "11231": ("Klagenfurt", "AT", "Kärnten"),
    # Other European countries
    "06447": ("Bruxelles-Uccle", "BE", ""),
    "06590": ("Luxembourg-Findel", "LU", ""),
    "06260": ("De Bilt", "NL", "Utrecht"),
    "03772": ("London-Heathrow", "GB", "England"),
    "03969": ("Dublin Airport", "IE", ""),
    "08222": ("Madrid-Retiro", "ES", "Madrid"),
    "08181": ("Barcelona-Aeropuerto", "ES", "Cataluña"),
    "02485": ("Stockholm", "SE", ""),
    "02978": ("Helsinki-Kaisaniemi", "FI", ""),
    "12375": ("Warszawa-Okęcie", "PL", ""),
    "11518": ("Praha-Ruzyně", "CZ", ""),
    "12840": ("Budapest", "HU", ""),
    "11816": ("Bratislava-Letisko", "SK", ""),
    "14015": ("Ljubljana-Bežigrad", "SI", ""),
    "14240": ("Zagreb-Maksimir", "HR", ""),
    "13274": ("Beograd", "RS", ""),
    "15420": ("București-Băneasa", "RO", ""),
    "15614": ("Sofia", "BG", ""),
    "26038": ("Tallinn-Harku", "EE", ""),
    "26422": ("Riga", "LV", ""),
}

MISSING = -99.9
PARAMETERS = ("TAVG", "TMIN", "MNVP")


def psat(t):
    """Saturation vapour pressure in Pa (EN ISO 13788, as the condensation calculation)."""
    if t >= 0:
        return 610.5 * math.exp(17.269 * t / (237.3 + t))
    return 610.5 * math.exp(21.875 * t / (265.5 + t))


def read_composite(folder, parameter):
    """WMO number -> (latitude, longitude, elevation, [12 months], annual) of one parameter."""
    path = os.path.join(folder, "composite", f"wmo_normals_9120_{parameter}.csv")
    rows = {}
    with open(path, encoding="utf-8", errors="replace", newline="") as f:
        reader = csv.reader(f)
        next(reader)
        for row in reader:
            row = [x.strip() for x in row]
            wmo = row[2][-5:]
            values = [float(x) for x in row[9:22]]
            rows[wmo] = (float(row[4]), float(row[5]), float(row[6]), values[:12], values[12])
    return rows


def number(x):
    """The program's invariant number text: general format, 15 significant digits."""
    text = "%.15g" % x
    if text in ("-0", "0"):
        return "0"
    if "e" in text:  # exponent form as the program writes it (not reached by climate values)
        mantissa, exponent = text.split("e")
        text = mantissa + "E" + str(int(exponent))
    return text


def months(values):
    return ",".join(number(v) for v in values)


def climate_id(wmo):
    if wmo == DEFAULT_STATION:
        return DEFAULT_CLIMATE_ID
    return str(uuid.uuid5(ID_NAMESPACE, "wmo-station-" + wmo)).upper()


def read_measured_rh(path):
    """WMO number -> 12 measured monthly relative humidities in % (None where missing)."""
    result = {}
    key = None
    with gzip.open(path, "rt", encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split(",")
            if fields[0] == "S":
                key = fields[1]
            elif fields[0] == "RH" and key is not None and key.isdigit():
                result["%05d" % int(key)] = [float(x) if x else None for x in fields[1:13]]
    return result


def relative_humidity(mnvp, tavg, measured):
    """Monthly relative humidity (0..1) and how many months are measured."""
    rh = []
    count = 0
    for m, (e, t) in enumerate(zip(mnvp, tavg)):
        if measured is not None and measured[m] is not None:
            rh.append(round(measured[m] / 100, 4))
            count += 1
        else:
            rh.append(min(1.0, round(e * 100 / psat(t), 4)))
    return rh, count


def climate_lines(wmo, name, country, region, data, measured=None):
    (lat, lon, alt, tavg, annual), tmin, mnvp = data
    rh, _ = relative_humidity(mnvp, tavg, measured)
    te_min = min(tmin)
    reference = f"{REFERENCE}\u00a6WMO {wmo}\u00a61"
    return [
        f"Name={name}",
        f"abv={wmo}",
        f"Référence={reference}",
        f"Pays={country}",
        f"Latitude={number(lat)}",
        f"Longitude={number(lon)}",
        f"Altitude={number(alt)}",
        f"Canton={region}",
        "Region climatique=",
        "Situation=",
        f"Te min={number(te_min)}",
    ] + ([f"Te avr={number(annual)}"] if annual != 0 else []) + [
        f"Te Mth={months(tavg)}",
        f"HumRef={reference}",
        f"HumTeMin={number(te_min)}",
        f"HumTeMth={months(tavg)}",
        f"HumRelHum={months(rh)}",
    ]


def file_bytes(sections):
    lines = ["[*version*]", "version=2", ""]
    for section, body in sections:
        lines.append(f"[{section}]")
        lines.extend(body)
        lines.append("")
    text = "\r\n".join(lines) + "\r\n"
    try:
        return text.encode("cp1252")
    except UnicodeEncodeError:
        return text.encode("utf-8")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--normals", required=True, help="folder of the WMO normals 1991-2020")
    parser.add_argument("--out", required=True, help="output folder (data/CLM)")
    parser.add_argument("--measured", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data",
                                                           "sources", "climgen", "normals.csv.gz"),
                        help="extract of the station sheets with the measured relative humidity")
    args = parser.parse_args()
    tables = {p: read_composite(args.normals, p) for p in PARAMETERS}
    measured_rh = read_measured_rh(args.measured)
    from_measured = from_vapour = 0
    by_country = {}
    left_out = []
    for wmo, (name, country, region) in STATIONS.items():
        rows = [tables[p].get(wmo) for p in PARAMETERS]
        if any(r is None or MISSING in r[3] for r in rows):
            left_out.append(f"{wmo} {name}")
            continue
        data = (rows[0], rows[1][3], rows[2][3])
        _, count = relative_humidity(data[2], data[0][3], measured_rh.get(wmo))
        from_measured += count
        from_vapour += 12 - count
        if count < 12:
            print(f"{wmo} {name}: {12 - count} months of humidity from vapour pressure", file=sys.stderr)
        by_country.setdefault(country, []).append(
            (climate_id(wmo), climate_lines(wmo, name, country, region, data, measured_rh.get(wmo))))
    os.makedirs(args.out, exist_ok=True)
    total = 0
    for country, sections in sorted(by_country.items()):
        sections.sort(key=lambda s: s[1][0].lower())
        path = os.path.join(args.out, f"WMO-Normals-{country}.CLM")
        with open(path, "wb") as f:
            f.write(file_bytes(sections))
        total += len(sections)
        print(f"{path}: {len(sections)} climates")
    print(f"{total} climates written; humidity: {from_measured} months measured, {from_vapour} from vapour pressure")
    for station in left_out:
        print(f"left out (incomplete normals): {station}", file=sys.stderr)


if __name__ == "__main__":
    main()
