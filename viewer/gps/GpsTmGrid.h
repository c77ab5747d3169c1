// Transverse-Mercator grid of the viewer: central meridian 121 degrees east, scale 0.9999,
// false easting 250000 m, then the fixed shift of the local grid. Inputs are taken as north
// latitude and east longitude whatever the hemisphere letters say.
#pragma once

class GpsTmGrid {
public:
    GpsTmGrid();
    virtual ~GpsTmGrid() = default;

    static double DmsToSeconds(double degrees, double minutes, double seconds);

    // Degrees, minutes and seconds in, easting and northing out; always 1.
    int Forward();
    // Easting and northing in, degrees, minutes and seconds out; 0 when the footpoint
    // latitude does not converge.
    int Inverse();

    double FootpointLatitude(double arc) const;
    static void SecondsToDms(double s, double& degrees, double& minutes, double& seconds);

    double lonDeg = 0, lonMin = 0, lonSec = 0;
    double latDeg = 0, latMin = 0, latSec = 0;
    double easting = 0, northing = 0;

private:
    void ForwardTm();
    int InverseTm();
    double MeridianArc(double phi) const;

    double rho_ = 4.84813681e-6;  // radians in one arc second, as the grid defines it
    double rho2_, rho3_, rho4_, rho5_;
    double secondsPerRadian_ = 206264.8062471;
    double e2_ = 0.006694380035512704;
    double ep2_ = 0.006739496788261468;
    double a0_, a2_, a4_, a6_, a8_;
};
