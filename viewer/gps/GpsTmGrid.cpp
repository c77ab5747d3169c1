/*
 * Converts positions between degrees, minutes and seconds and grid easting and northing, working
 * in place on the public fields. The constructor precomputes the arc-second radian powers and the
 * meridian-arc series coefficients, which MeridianArc and FootpointLatitude share. Forward runs
 * the projection series, then applies a fixed shift. Inverse removes that shift, finds the
 * footpoint latitude by Newton iteration, runs the inverse series and writes the angles back
 * through SecondsToDms.
 */
#include "viewer/gps/GpsTmGrid.h"

#include <cmath>

namespace {
constexpr double kSemiMajor = 6378137.0;
constexpr double kScaledSemiMajor = 6377499.1863;  // a * 0.9999
constexpr double kScale = 0.9999;
constexpr double kFalseEasting = 250000.0;
constexpr double kCentralMeridianSeconds = 435600.0;  // 121 degrees
constexpr double kShiftEasting = 841.4727;
constexpr double kShiftNorthing = 206.138;
constexpr int kFootpointSteps = 200;
}  // namespace

GpsTmGrid::GpsTmGrid() {
    rho2_ = rho_ * rho_;
    rho3_ = rho2_ * rho_;
    rho4_ = rho3_ * rho_;
    rho5_ = rho4_ * rho_;
    const double e4 = e2_ * e2_;
    const double e6 = e4 * e2_;
    const double e8 = e4 * e4;
    a0_ = (1 - e2_ / 4 - 0.046875 * e4 - 0.01953125 * e6 - 0.01068115234375 * e8) * kSemiMajor;
    a2_ = (e2_ + e4 / 4 + 0.1171875 * e6 - 0.111083984375 * e8) * (-2391801.375);
    a4_ = (e4 + 0.75 * e6 - 0.6015625 * e8) * 373718.96484375;
    a6_ = (e6 - 1.28125 * e8) * (-72667.57649739583);
    a8_ = -0.00240325927734375 * e8 * kSemiMajor;
}

double GpsTmGrid::DmsToSeconds(double degrees, double minutes, double seconds) {
    return degrees * 3600 + minutes * 60 + seconds;
}

// The arc from the equator to latitude phi in radians, as a sine series in even multiples of phi;
// it is unscaled, so callers multiply or divide by kScale.
double GpsTmGrid::MeridianArc(double phi) const {
    return a0_ * phi + a2_ * std::sin(2 * phi) + a4_ * std::sin(4 * phi) + a6_ * std::sin(6 * phi) +
           a8_ * std::sin(8 * phi);
}

int GpsTmGrid::Forward() {
    // The shift comes after the projection, and Inverse removes it before inverting, so the two
    // undo each other's shift exactly.
    ForwardTm();
    easting -= kShiftEasting;
    northing += kShiftNorthing;
    return 1;
}

int GpsTmGrid::Inverse() {
    // Easting and northing are changed in place, so they keep the unshifted values afterwards,
    // even when the footpoint search fails.
    easting += kShiftEasting;
    northing -= kShiftNorthing;
    return InverseTm();
}

void GpsTmGrid::ForwardTm() {
    const double phi = DmsToSeconds(latDeg, latMin, latSec) * rho_;
    const double s = std::sin(phi);
    const double c = std::cos(phi);
    const double t = (s / c) * (s / c);
    const double eta2 = ep2_ * c * c;
    const double eta4 = eta2 * eta2;
    // The longitude offset in units of 10000 arc seconds; e.g. 122 degrees gives (439200 - 435600)
    // * 0.0001 = 0.36.
    const double p = (DmsToSeconds(lonDeg, lonMin, lonSec) - kCentralMeridianSeconds) * 0.0001;
    const double n = kScaledSemiMajor / std::sqrt(1 - e2_ * s * s);
    const double m = MeridianArc(phi) * kScale;
    const double c3 = c * c * c;
    const double c5 = c3 * c * c;
    const double p2 = p * p;
    const double p3 = p2 * p;
    const double p4 = p3 * p;
    const double p5 = p4 * p;
    const double p6 = p5 * p;

    // Each power of ten undoes p's scaling together with the series factorial: 5e7 is 1e8 / 2, 1 /
    // 2.4e-15 is 1e16 / 24, 1 / 7.2e-22 is 1e24 / 720, and on the easting side 1e4, 1e12 / 6 and
    // 1e20 / 120. k6 and k7 already hold their power of p.
    const double k2 = n * rho2_ * s * c * 5e7;
    const double k3 = n * rho4_ * s * c3 * (5 - t + 9 * eta2 + 4 * eta4) / 2.4e-15;
    const double k6 = p6 * n * rho3_ * c5 * s * rho3_ * (61 - 58 * t + t * t + 270 * eta2 - 330 * ep2_ * s * s) / 7.2e-22;
    const double k4 = n * rho_ * c * 10000;
    const double k5 = n * rho3_ * c3 * (1 - t + eta2) / 6e-12;
    const double k7 = p5 * n * rho5_ * c5 * (5 - 18 * t + t * t + 14 * eta2 - 58 * ep2_ * s * s) / 1.2e-18;

    northing = k2 * p2 + m + k3 * p4 + k6;
    easting = k4 * p + kFalseEasting + k5 * p3 + k7;
}

// Solves MeridianArc(phi) = arc by Newton's method from 0.4 radians, using the series' derivative
// as the slope; it returns once a step is at most 1e-12 and gives NaN after 200 steps.
double GpsTmGrid::FootpointLatitude(double arc) const {
    double phi = 0.4;
    for (int step = 0; step < kFootpointSteps; ++step) {
        const double slope = a0_ + 2 * a2_ * std::cos(2 * phi) + 4 * a4_ * std::cos(4 * phi) +
                             6 * a6_ * std::cos(6 * phi) + 8 * a8_ * std::cos(8 * phi);
        const double next = phi - (MeridianArc(phi) - arc) / slope;
        if (std::fabs(next - phi) <= 1e-12) return next;
        phi = next;
    }
    return NAN;
}

int GpsTmGrid::InverseTm() {
    const double phi1 = FootpointLatitude(northing / kScale);
    // On NaN the angle fields keep their old values.
    if (std::isnan(phi1)) return 0;
    const double s1 = std::sin(phi1);
    const double c1 = std::cos(phi1);
    const double t = s1 / c1;
    const double tt = t * t;
    const double eta2 = ep2_ * c1 * c1;
    const double eta4 = eta2 * eta2;
    // qf is the false-easting-free distance over the scaled normal radius, in radians; m and n
    // carry secondsPerRadian_, so both series come out in arc seconds.
    const double f = 1e6 * std::sqrt(1 - e2_ * s1 * s1) / kScaledSemiMajor;
    const double q = (easting - kFalseEasting) * 1e-6;
    const double m = t * secondsPerRadian_;
    const double n = secondsPerRadian_ / c1;
    const double es = ep2_ * s1 * s1;
    const double qf = q * f;
    const double qf2 = qf * qf;
    const double qf3 = qf2 * qf;
    const double qf4 = qf3 * qf;
    const double qf5 = qf4 * qf;
    const double qf6 = qf5 * qf;

    const double latSeconds = phi1 * secondsPerRadian_ - qf2 * (m / 2) * (1 + eta2) +
                              qf4 * m * (5 + 3 * tt + 6 * eta2 - 6 * es - 3 * eta4 - 9 * eta2 * tt) / 24 -
                              qf6 * (m / 720) * (61 + 90 * tt + 45 * tt * tt + 107 * eta2 - 162 * es - 45 * tt * es);
    const double lonSeconds = kCentralMeridianSeconds + qf * n - qf3 * n * (1 + 2 * tt + eta2) / 6 +
                              qf5 * n * (5 + 28 * tt + 24 * tt * tt + 6 * eta2 + 8 * es) / 120;
    SecondsToDms(latSeconds, latDeg, latMin, latSec);
    SecondsToDms(lonSeconds, lonDeg, lonMin, lonSec);
    return 1;
}

// Splits arc seconds into whole degrees, whole minutes and seconds rounded to 1e-5, carrying a
// rounded 60 upward; e.g. 86399.999999 gives 23, 59 and 59.999999, which rounds to 60 and carries
// to 24, 0, 0.
void GpsTmGrid::SecondsToDms(double s, double& degrees, double& minutes, double& seconds) {
    const double hours = s / 3600;
    degrees = std::trunc(hours);
    minutes = std::trunc((hours - degrees) * 60);
    seconds = ((hours - degrees) * 60 - minutes) * 60;
    seconds = std::trunc(seconds * 1e5 + 0.5) / 1e5;
    if (std::fabs(seconds - 60) < 1e-6) {
        seconds = 0;
        minutes += 1;
    }
    if (minutes >= 60) {
        minutes -= 60;
        degrees += 1;
    }
}
