#pragma once
// A position curve made from a velocity curve: the running integral of the source curve,
// sampled every 0.01 and normalised to end at 1. The marquee starts and stops its passes
// along such curves, so the speed rises or falls smoothly into the constant phase.

#include <functional>
#include <map>

class IntegralCurve
{
public:
    using Curve = std::function<double(double)>;

    explicit IntegralCurve(const Curve &source);

    // The area under the source curve over [0, 1], as sampled.
    double integral() const { return m_integral; }
    // Sample point -> normalised running integral at that point (ends with 1.0 -> 1).
    const std::map<double, double> &table() const { return m_table; }

    // 0 before the start; else the value of the first sample point strictly greater than t;
    // 1 past the last one.
    double transform(double t) const;
    // The curve flipped: t -> 1 - transform(1 - t).
    double transformFlipped(double t) const { return 1.0 - transform(1.0 - t); }

    // The identity.
    static double linear(double t) { return t; }
    // The cubic Bezier with control points (0, 0) and (0.58, 1): CSS "ease-out".
    static double easeOut(double t);

private:
    std::map<double, double> m_table;
    double m_integral = 0.0;
};
