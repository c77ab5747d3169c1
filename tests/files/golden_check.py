#!/usr/bin/env python3
"""Checks golden/track.txt, golden/trackNMEA.txt, golden/track.kml and the points of golden/track.gpx against an
independent reading of golden/track.trl.

The writers produced the golden files; this script computes what they must hold straight from the 16-byte records
(little-endian time, latitude and longitude floats, altitude from bytes 12-14, check byte = XOR of bytes 0-14), with
the export zone +8 the golden test uses for local times. Usage: golden_check.py <golden folder>
"""
import difflib
import re
import struct
import sys
import time
import xml.etree.ElementTree as ET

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


KML_STYLES = (('TLP_Start', 'icon15.png', 'icon7.png'), ('TLP_Finish', 'icon15.png', 'icon7.png'),
              ('TLP_Normal', 'icon31.png', 'icon23.png'), ('TLP_Photo', 'icon46.png', 'icon38.png'))


def kml_style(suffix, normal, highlight):
    icon = 'http://maps.google.com/mapfiles/kml/pal4/'
    out = []
    for state, scale, href, color in (('normalState', '1.0', normal, ''),
                                      ('highlightState', '1.1', highlight, '<color>ff0000ff</color>\n')):
        out.append('<Style id="%s_%s">\n<IconStyle>\n<scale>%s</scale>\n<Icon>\n<href>%s%s</href>\n</Icon>\n'
                   '</IconStyle>\n<LabelStyle>\n<scale>%s</scale>\n%s</LabelStyle>\n</Style>\n'
                   % (state, suffix, scale, icon, href, scale, color))
    out.append('<StyleMap id="styleMap_%s">\n' % suffix)
    for key, state in (('normal', 'normalState'), ('highlight', 'highlightState')):
        out.append('<Pair>\n<key>%s</key>\n<styleUrl>#%s_%s</styleUrl>\n</Pair>\n' % (key, state, suffix))
    out.append('</StyleMap>\n')
    return ''.join(out)


def kml_document(recs):
    """The whole KML document: one route through every point, then one placemark per point named by its local
    time, the first styled as the start, the last as the finish. Lines end in CR LF, as the file is written."""
    def coords(lat, lon, alt):
        return '%.7f,%.7f,%.2f' % (lon, lat, alt)
    out = ['<?xml version="1.0" encoding="UTF-8"?>\n<kml xmlns="http://earth.google.com/kml/2.1">\n<Document>\n']
    out += [kml_style(*s) for s in KML_STYLES]
    out.append('<Style id="roadStyle">\n<LineStyle>\n<color>ffffff00</color>\n<width>6</width>\n</LineStyle>\n'
               '</Style>\n<Open>1</Open>\n<description>Route</description>\n<name>Track Log</name>\n'
               '<Placemark>\n<name>Route</name>\n<styleUrl>#roadStyle</styleUrl>\n<MultiGeometry>\n<LineString>\n'
               '<coordinates>\n')
    out += [coords(lat, lon, alt) + ' ' for _, lat, lon, alt in recs]
    out.append('</coordinates>\n</LineString>\n</MultiGeometry>\n</Placemark>\n<Folder>\n<name>waypoints</name>\n')
    for i, (t, lat, lon, alt) in enumerate(recs):
        style = 'Start' if i == 0 else 'Finish' if i == len(recs) - 1 else 'Normal'
        name = time.strftime('%a %b %d %H:%M:%S %Y', time.gmtime(t + ZONE_SECONDS))
        out.append('<Placemark>\n<name>\n%s\n</name>\n<styleUrl>\n#styleMap_TLP_%s\n</styleUrl>\n<Point>\n'
                   '<coordinates>\n%s\n</coordinates>\n</Point>\n</Placemark>\n' % (name, style, coords(lat, lon, alt)))
    out.append('</Folder>\n</Document>\n</kml>\n')
    return ''.join(out).replace('\n', '\r\n')


def check_kml(path, recs):
    """The KML file byte for byte, and as XML: the route and the placemarks name the records' positions."""
    got = open(path, 'rb').read().decode('utf-8')
    want = kml_document(recs)
    if got != want:
        diff = difflib.unified_diff(got.splitlines(), want.splitlines(), 'golden track.kml', 'independent reading',
                                    lineterm='')
        print('FAIL track.kml\n' + '\n'.join(diff))
        return False
    ns = {'k': 'http://earth.google.com/kml/2.1'}
    root = ET.fromstring(got.encode('utf-8'))
    route = root.find('k:Document/k:Placemark/k:MultiGeometry/k:LineString/k:coordinates', ns).text.split()
    marks = root.findall('k:Document/k:Folder/k:Placemark', ns)
    points = [(float(lat), float(lon)) for _, lat, lon, _ in recs]
    read = [tuple(float(v) for v in c.split(',')[1::-1]) for c in route]
    if len(marks) != len(recs) or any(abs(a - b) > 1e-6 for p, q in zip(read, points) for a, b in zip(p, q)) \
            or len(read) != len(points):
        print('FAIL track.kml: the route or the placemarks do not match the records')
        return False
    print('ok   track.kml (%d route points, %d placemarks)' % (len(route), len(marks)))
    return True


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
    if not check_kml(folder + '/track.kml', recs):
        failed += 1
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
