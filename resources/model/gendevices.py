#!/usr/bin/env python3
"""Writes devices.txt, the product table of the device catalogue.

One line per product record, in code order: 161 main devices (codes 1-161),
36 devices of the panel family (codes 1000-1035) and 89 extension modules
(codes 2001-2089). Run it from this folder after changing the tables below;
the program reads only devices.txt.
"""

import os

COLUMNS = ["code", "name", "family", "eth", "gsm", "wifi", "serial", "di", "do",
           "relay", "ai", "ao", "rtd", "pwm", "fastcnt", "modbus", "mqtt", "iec104",
           "dnp3", "iec61850", "flags82", "lcd", "const100", "const104", "tcp1", "tcp2",
           "valid", "b113", "kind", "picture", "cap116"]

# Markers of the eight name-marked CPUs (a substring of their model names).
MARKERS = ["NV1", "NV2", "NV3", "NV4", "NV5", "NV6", "NV7", "NV8"]


def rec(code, name, family, **kw):
    r = dict(code=code, name=name, family=family, eth=0, gsm=0, wifi=0, serial=0,
             di=0, do=0, relay=0, ai=0, ao=0, rtd=0, pwm=0, fastcnt=0, modbus=0,
             mqtt=0, iec104=0, dnp3=0, iec61850=0, flags82="0" * 34, lcd=0,
             const100=0, const104=0, tcp1=0, tcp2=0, valid=0, b113=0, kind=0,
             picture=0, cap116=0)
    r.update(kw)
    return r


# Offered CPU units: code -> (name, kind, eth, gsm, wifi, serial, di, do, relay, ai, ao,
#                            rtd, pwm, fastcnt, mqtt, iec104, dnp3, iec61850, lcd, tcp1, tcp2)
CPUS = {
    50: ("LFC Mini 0806", 1, 0, 0, 0, 1, 8, 0, 6, 2, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0),
    55: ("LFC-2484.EG", 1, 1, 1, 0, 4, 24, 8, 4, 8, 2, 2, 2, 2, 1, 0, 0, 0, 0, 32, 128),
    56: ("LFC-1208.E", 1, 1, 0, 0, 2, 12, 8, 0, 4, 0, 0, 2, 2, 1, 0, 0, 0, 0, 16, 64),
    57: ("LFC-1206.E", 1, 1, 0, 0, 2, 12, 0, 6, 4, 0, 0, 0, 2, 1, 0, 0, 0, 0, 16, 64),
    58: ("LFC-1612.E", 1, 1, 0, 0, 2, 16, 12, 0, 4, 2, 0, 2, 2, 1, 1, 0, 0, 0, 16, 64),
    59: ("LFC-1608.ER", 1, 1, 0, 0, 2, 16, 0, 8, 4, 2, 0, 0, 2, 1, 1, 0, 0, 0, 16, 64),
    60: ("LFC-2416.E", 1, 1, 0, 0, 3, 24, 16, 0, 8, 2, 2, 4, 4, 1, 1, 1, 0, 0, 32, 128),
    61: ("LFC-2416.EG", 1, 1, 1, 0, 3, 24, 16, 0, 8, 2, 2, 4, 4, 1, 1, 1, 0, 0, 32, 128),
    62: ("LFC-1610.E", 1, 1, 0, 0, 2, 16, 10, 0, 4, 2, 0, 2, 2, 1, 0, 0, 0, 0, 16, 64),
    63: ("LFC-1610.EW", 1, 1, 0, 1, 2, 16, 10, 0, 4, 2, 0, 2, 2, 1, 0, 0, 0, 0, 16, 64),
    64: ("LFC-1610.EL", 1, 1, 0, 0, 2, 16, 10, 0, 4, 2, 0, 2, 2, 1, 0, 0, 0, 1, 16, 64),
    75: ("LFC-3224.E2", 1, 2, 0, 0, 4, 32, 24, 0, 8, 4, 4, 4, 4, 1, 1, 1, 1, 0, 64, 128),
    76: ("LFC-3224.E2G", 1, 2, 1, 0, 4, 32, 24, 0, 8, 4, 4, 4, 4, 1, 1, 1, 1, 0, 64, 128),
    77: ("LFC-3216.E2R", 1, 2, 0, 0, 4, 32, 0, 16, 8, 4, 4, 0, 4, 1, 1, 1, 1, 0, 64, 128),
    78: ("LFC-3224.E2L", 1, 2, 0, 0, 4, 32, 24, 0, 8, 4, 4, 4, 4, 1, 1, 1, 1, 1, 64, 128),
    79: ("LFX-4832.E2", 3, 2, 0, 0, 4, 48, 32, 0, 16, 8, 8, 4, 4, 1, 1, 1, 1, 0, 64, 256),
    80: ("LFX-4832.E2G", 3, 2, 1, 0, 4, 48, 32, 0, 16, 8, 8, 4, 4, 1, 1, 1, 1, 0, 64, 256),
    81: ("LFC-1608.NV1", 1, 1, 0, 0, 2, 16, 8, 0, 4, 2, 0, 2, 2, 1, 0, 0, 0, 0, 16, 64),
    82: ("LFC-2412.E", 1, 1, 0, 0, 2, 24, 12, 0, 4, 2, 2, 2, 2, 1, 1, 0, 0, 0, 32, 64),
    83: ("LFC-2412.NV2", 1, 1, 0, 0, 2, 24, 12, 0, 4, 2, 2, 2, 2, 1, 1, 0, 0, 0, 32, 64),
    84: ("LFC-2412.EW", 1, 1, 0, 1, 2, 24, 12, 0, 4, 2, 2, 2, 2, 1, 1, 0, 0, 0, 32, 64),
    87: ("LFC-0808.W", 1, 0, 0, 1, 1, 8, 8, 0, 2, 0, 0, 2, 2, 1, 0, 0, 0, 0, 8, 32),
    89: ("LFC-2416.NV3", 1, 1, 0, 0, 3, 24, 16, 0, 8, 2, 2, 4, 4, 1, 1, 1, 0, 0, 32, 128),
    93: ("LFX-3216.E2L", 3, 2, 0, 0, 4, 32, 16, 0, 8, 4, 4, 4, 4, 1, 1, 1, 1, 1, 64, 256),
    94: ("LFC-1206.NV4", 1, 1, 0, 0, 2, 12, 0, 6, 4, 0, 0, 0, 2, 1, 0, 0, 0, 0, 16, 64),
    95: ("LFC-1612.NV5", 1, 1, 0, 0, 2, 16, 12, 0, 4, 2, 0, 2, 2, 1, 1, 0, 0, 0, 16, 64),
    96: ("LFC-2484.NV6", 1, 1, 1, 0, 4, 24, 8, 4, 8, 2, 2, 2, 2, 1, 0, 0, 0, 0, 32, 128),
    97: ("LFC-3224.NV7", 1, 2, 0, 0, 4, 32, 24, 0, 8, 4, 4, 4, 4, 1, 1, 1, 1, 0, 64, 128),
    98: ("LFC-1610.NV8", 1, 1, 0, 1, 2, 16, 10, 0, 4, 2, 0, 2, 2, 1, 0, 0, 0, 1, 16, 64),
    99: ("LFX-4832.E2GWL", 3, 2, 1, 1, 4, 48, 32, 0, 16, 8, 8, 4, 4, 1, 1, 1, 1, 1, 64, 256),
}

# Offered extension modules: code -> (name, kind, di, do, relay, ai, ao, rtd, serial, eth)
MODULES = {
    2008: ("LFM-32DI", 200, 32, 0, 0, 0, 0, 0, 0, 0),
    2009: ("LFM-32DO", 200, 0, 32, 0, 0, 0, 0, 0, 0),
    2010: ("LFM-16DI", 200, 16, 0, 0, 0, 0, 0, 0, 0),
    2011: ("LFM-16DO", 200, 0, 16, 0, 0, 0, 0, 0, 0),
    2012: ("LFM-8DI8DO", 200, 8, 8, 0, 0, 0, 0, 0, 0),
    2013: ("LFM-8RO", 200, 0, 0, 8, 0, 0, 0, 0, 0),
    2045: ("LFM-4AI4AO", 200, 0, 0, 0, 4, 4, 0, 0, 0),
    2047: ("LFM-6RTD", 200, 0, 0, 0, 0, 0, 6, 0, 0),
    2053: ("LFE-8DI", 211, 8, 0, 0, 0, 0, 0, 0, 0),
    2054: ("LFE-16DI", 211, 16, 0, 0, 0, 0, 0, 0, 0),
    2055: ("LFE-8DO", 211, 0, 8, 0, 0, 0, 0, 0, 0),
    2056: ("LFE-16DO", 211, 0, 16, 0, 0, 0, 0, 0, 0),
    2057: ("LFE-8DI8DO", 211, 8, 8, 0, 0, 0, 0, 0, 0),
    2058: ("LFE-8RO", 211, 0, 0, 8, 0, 0, 0, 0, 0),
    2059: ("LFE-4RO", 211, 0, 0, 4, 0, 0, 0, 0, 0),
    2060: ("LFE-4AI", 211, 0, 0, 0, 4, 0, 0, 0, 0),
    2061: ("LFE-8AI", 211, 0, 0, 0, 8, 0, 0, 0, 0),
    2062: ("LFE-4AO", 211, 0, 0, 0, 0, 4, 0, 0, 0),
    2063: ("LFE-8AO", 211, 0, 0, 0, 0, 8, 0, 0, 0),
    2064: ("LFE-4AI4AO", 211, 0, 0, 0, 4, 4, 0, 0, 0),
    2065: ("LFE-6RTD", 211, 0, 0, 0, 0, 0, 6, 0, 0),
    2066: ("LFE-4TC", 211, 0, 0, 0, 0, 0, 4, 0, 0),
    2067: ("LFE-8TC", 211, 0, 0, 0, 0, 0, 8, 0, 0),
    2068: ("LFE-2LC", 211, 0, 0, 0, 0, 0, 2, 0, 0),
    2069: ("LFB-8DI", 110, 8, 0, 0, 0, 0, 0, 0, 0),
    2070: ("LFB-16DI", 110, 16, 0, 0, 0, 0, 0, 0, 0),
    2071: ("LFB-8DO", 110, 0, 8, 0, 0, 0, 0, 0, 0),
    2072: ("LFB-16DO", 110, 0, 16, 0, 0, 0, 0, 0, 0),
    2073: ("LFB-8DI8DO", 110, 8, 8, 0, 0, 0, 0, 0, 0),
    2074: ("LFB-4AI4AO", 110, 0, 0, 0, 4, 4, 0, 0, 0),
    2075: ("LFB-6RTD", 110, 0, 0, 0, 0, 0, 6, 0, 0),
    2076: ("LFB-8RO", 110, 0, 0, 8, 0, 0, 0, 0, 0),
    2077: ("LFX-16DI", 222, 16, 0, 0, 0, 0, 0, 0, 0),
    2078: ("LFX-16DO", 222, 0, 16, 0, 0, 0, 0, 0, 0),
    2079: ("LFX-8DI8DO", 222, 8, 8, 0, 0, 0, 0, 0, 0),
    2080: ("LFX-4AI4AO", 222, 0, 0, 0, 4, 4, 0, 0, 0),
    2081: ("LFX-32DI", 222, 32, 0, 0, 0, 0, 0, 0, 0),
    2082: ("LFX-32DO", 222, 0, 32, 0, 0, 0, 0, 0, 0),
    2084: ("LFX-6RTD", 222, 0, 0, 0, 0, 0, 6, 0, 0),
    2085: ("LFX-8AI", 222, 0, 0, 0, 8, 0, 0, 0, 0),
    2086: ("LFX-2RS485", 222, 0, 0, 0, 0, 0, 0, 2, 0),
    2087: ("LFX-8RO", 222, 0, 0, 8, 0, 0, 0, 0, 0),
    2088: ("LFB-DALI2", 110, 0, 0, 0, 0, 0, 0, 0, 0),
    2089: ("LFX-ETH", 222, 0, 0, 0, 0, 0, 0, 0, 1),
}


def main_devices(pictures):
    out = []
    for code in range(1, 162):
        if code in CPUS:
            (name, kind, eth, gsm, wifi, ser, di, do, ro, ai, ao, rtd, pwm, fc, mqtt,
             i104, dnp3, i61850, lcd, t1, t2) = CPUS[code]
            out.append(rec(code, name, 5, eth=eth, gsm=gsm, wifi=wifi, serial=ser, di=di,
                           do=do, relay=ro, ai=ai, ao=ao, rtd=rtd, pwm=pwm, fastcnt=fc,
                           modbus=1, mqtt=mqtt, iec104=i104, dnp3=dnp3, iec61850=i61850,
                           lcd=lcd, const100=0x00080000 if eth == 0 else 0x00100000,
                           const104=0x00020000 if eth < 2 else 0x00040000,
                           tcp1=t1, tcp2=t2, valid=1, b113=1 if eth else 0, kind=kind,
                           picture=pictures.pop(0), cap116=1 if (eth or wifi or gsm) else 0))
        elif code < 50:
            # the first series, retired: no longer offered
            di, do, ro = [(8, 0, 4), (12, 0, 6), (12, 8, 0), (16, 8, 0)][code % 4]
            out.append(rec(code, "LFA-%02d%02d.%d" % (di, do + ro, code), 5, serial=1, di=di,
                           do=do, relay=ro, ai=2 + 2 * (code % 2), fastcnt=2, modbus=1,
                           const100=0x00040000, const104=0x00010000, valid=0,
                           kind=3 if code % 10 == 0 else 1, picture=0))
        elif code <= 54:
            # development boards: valid, but of no CPU kind
            out.append(rec(code, "LFC Devboard %d" % code, 5, eth=1, serial=2, di=8, do=8,
                           ai=2, modbus=1, mqtt=1, const100=0x00100000,
                           const104=0x00020000, tcp1=8, tcp2=16, valid=1, b113=2, kind=2,
                           picture=1))
        elif 65 <= code <= 74:
            # discontinued second series
            out.append(rec(code, "LFC-%d.S" % (1000 + code), 5, eth=1, serial=2, di=12,
                           do=8, ai=4, fastcnt=2, modbus=1, const100=0x00100000,
                           const104=0x00020000, tcp1=8, tcp2=32, valid=0, b113=1, kind=1,
                           picture=2))
        elif code in (85, 86, 88, 90, 91, 92):
            # prototypes: valid, kind 0
            out.append(rec(code, "LFC Proto %d" % code, 5, eth=1, serial=2, di=16, do=8,
                           ai=4, modbus=1, mqtt=1, const100=0x00100000,
                           const104=0x00020000, tcp1=16, tcp2=32, valid=1, b113=2, kind=0,
                           picture=3))
        else:
            # codes kept free for later models
            out.append(rec(code, "LF-Reserved %d" % code, 5, picture=0))
    return out


def panel_devices(pictures):
    out = []
    for code in range(1000, 1036):
        i = code - 1000
        name = "LF Panel HMI-%d" % code if i % 5 != 0 else "LFP-%02d.%s" % (i, "EWG"[i % 3])
        out.append(rec(code, name, 2, eth=1 + (i % 3 == 2), gsm=int(i % 4 == 1),
                       wifi=int(i % 6 == 3), serial=2, di=8 + 4 * (i % 3), do=8, ai=2,
                       ao=1, modbus=1, mqtt=1, lcd=int(i % 7 != 6), const100=0x00200000,
                       const104=0x00040000, tcp1=16, tcp2=64, valid=1, b113=1,
                       kind=1 if i % 8 else 3, picture=74 + (i % 2), cap116=1))
    return out


def extension_modules(pictures):
    out = []
    for code in range(2001, 2090):
        if code in MODULES:
            name, kind, di, do, ro, ai, ao, rtd, ser, eth = MODULES[code]
            out.append(rec(code, name, 1, eth=eth, serial=ser, di=di, do=do, relay=ro,
                           ai=ai, ao=ao, rtd=rtd, modbus=1, const100=0x00010000,
                           const104=0x00004000, valid=1, kind=kind,
                           picture=pictures.pop(0)))
        elif code <= 2007:
            # remote I/O heads: valid, but of a CPU kind, so never offered as modules
            out.append(rec(code, "LFR-Head %d" % code, 1, eth=1, serial=1, di=8, do=8,
                           modbus=1, const100=0x00010000, const104=0x00004000, valid=1,
                           kind=1, picture=30))
        elif code <= 2044:
            # the first module series, retired
            kinds = [211, 200, 0, 3]
            di, do = [(8, 0), (0, 8), (16, 0), (0, 16)][code % 4]
            out.append(rec(code, "LFE-%dI%dO.%d" % (di, do, code), 1, di=di, do=do,
                           modbus=1, const100=0x00010000, const104=0x00004000, valid=0,
                           kind=kinds[code % 4], picture=31))
        else:
            # 2046, 2048-2052, 2083: test fixtures of the factory, kinds 0 to 3
            out.append(rec(code, "LFT-Fixture %d" % code, 1, di=4, do=4, modbus=1,
                           valid=1, kind=code % 4, picture=32))
    return out


def main():
    pictures = list(range(0, 74))
    rows = main_devices(pictures) + panel_devices(pictures) + extension_modules(pictures)
    assert len(rows) == 286
    assert not pictures
    names = [r["name"] for r in rows]
    assert max(len(n) for n in names) == 17, max(names, key=len)
    assert all(";" not in n and "\t" not in n for n in names)
    for m in MARKERS:
        assert sum(m in n for n in names) == 1, m
    dali = MODULES[2088][0]
    assert sum(dali in n for n in names) == 1
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "devices.txt"), "w", encoding="latin-1", newline="\n") as f:
        f.write("# Product table of the device catalogue, written by gendevices.py.\n")
        f.write("# One record per line, fields separated by ';'. flags82 is 17 bytes in hex.\n")
        f.write("# " + ";".join(COLUMNS) + "\n")
        for r in rows:
            f.write(";".join(str(r[c]) for c in COLUMNS) + "\n")


if __name__ == "__main__":
    main()
