"""Reads a GPX file with gpxpy and prints what it found, one line per waypoint, route and route point."""
import sys
import gpxpy

with open(sys.argv[1], encoding="utf-8") as f:
    gpx = gpxpy.parse(f)


def stamp(t):
    return t.strftime("%Y-%m-%dT%H:%M:%S") + ("Z" if t.utcoffset() is not None and t.utcoffset().total_seconds() == 0 else "?")


for w in gpx.waypoints:
    print("wpt %s %.6f %.6f %.2f %s" % (w.name, w.latitude, w.longitude, w.elevation, stamp(w.time)))
for r in gpx.routes:
    print("rte %s %d" % (r.name, len(r.points)))
    for p in r.points:
        print("rtept %s %.6f %.6f %.2f %s" % (p.name, p.latitude, p.longitude, p.elevation, stamp(p.time)))
