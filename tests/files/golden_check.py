#!/usr/bin/env python3
"""Checks golden/track.txt, golden/trackNMEA.txt and the points of golden/track.gpx against an independent reading
of golden/track.trl.

The writers produced the golden files; this script computes what they must hold straight from the 16-byte records
(little-endian time, latitude and longitude floats, altitude from bytes 12-14, check byte = XOR of bytes 0-14), with
the export zone +8 the golden test uses for local times. Usage: golden_check.py <golden folder>
"""
import re
import struct
import sys
import time

ZONE_SECONDS = 8 * 3600


def records(path):
    data = open(path, 'rb').read()
    for at in range(0, len(data) - 15, 16):
        r = data[at:at + 16]
        x = 0
        for b in r[:15]:
            x ^= b
        if x != r[15]:
            continue   # a record failing its check byte is left out
        t, lat, lon = struct.unpack('<Iff', r[:12])
        (alt,) = struct.unpack('<f', bytes([0]) + r[12:15])
        yield t, lat, lon, alt


def text_line(t, lat, lon, alt):
    local = time.gmtime(t + ZONE_SECONDS)
    return '%.7f,%.7f,%.2f,%s' % (lon, lat, alt, time.strftime('%a %b %d %H:%M:%S %Y', local))


def nmea_angle(value):
    degrees = int(abs(value))
    minutes = (abs(value) - degrees) * 60.0
    return '%d%09.6f' % (degrees, minutes)


def nmea_line(t, lat, lon, alt):
    utc = time.gmtime(t)
    body = 'GPRMC,%s,A,%s,%s,%s,%s,0,0,%s,,' % (time.strftime('%H%M%S', utc), nmea_angle(lat), 'N' if lat >= 0 else 'S',
                                                 nmea_angle(lon), 'E' if lon >= 0 else 'W',
                                                 time.strftime('%d%m%y', utc))
    check = 0
    for c in body.encode():
        check ^= c
    return '$%s*%02x' % (body, check)


def gpx_points(recs):
    """(lat, lon, ele, time, name) of each point as the GPX file must show it."""
    out = []
    for i, (t, lat, lon, alt) in enumerate(recs):
        out.append(('%.6f' % lat, '%.6f' % lon, '%.2f' % alt, time.strftime('%Y-%m-%dT%H:%M:%SZ', time.gmtime(t)),
                    'Point %d' % i))
    return out


def check_gpx(path, recs):
    """The waypoints and the route points of the GPX file (its fixed header text is not derived from records)."""
    text = open(path, encoding='utf-8').read()
    point = re.compile(r'<(wpt|rtept) lat="([^"]*)" lon="([^"]*)">\s*<ele>([^<]*)</ele>\s*<time>([^<]*)</time>\s*'
                       r'<name><!\[CDATA\[([^\]]*)\]\]></name>\s*</\1>')
    found = {'wpt': [], 'rtept': []}
    for m in point.finditer(text):
        found[m.group(1)].append(m.groups()[1:])
    want = gpx_points(recs)
    ok = True
    for kind in ('wpt', 'rtept'):
        if found[kind] != want:
            ok = False
            print('FAIL track.gpx %s\n--- golden\n%s\n--- independent reading\n%s' % (kind, found[kind], want))
    if ok:
        print('ok   track.gpx (%d waypoints, %d route points)' % (len(found['wpt']), len(found['rtept'])))
    return ok


def main():
    folder = sys.argv[1]
    recs = list(records(folder + '/track.trl'))
    failed = 0
    for name, make in (('track.txt', text_line), ('trackNMEA.txt', nmea_line)):
        want = ''.join(make(*r) + '\r\n' for r in recs)
        got = open(folder + '/' + name, 'rb').read().decode('ascii')
        if got != want:
            failed += 1
            print('FAIL %s\n--- golden\n%s--- independent reading\n%s' % (name, got, want))
        else:
            print('ok   %s (%d records)' % (name, len(recs)))
    if not check_gpx(folder + '/track.gpx', recs):
        failed += 1
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
