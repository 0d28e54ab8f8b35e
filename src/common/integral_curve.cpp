#include "integral_curve.h"

IntegralCurve::IntegralCurve(const Curve &source)
{
    double sum = 0.0;
    // Repeated addition on purpose: the samples are 0, 0.01, ..., 0.99 and the loop ends at
    // 1.0000000000000007, so exactly 100 samples are taken.
    for (double t = 0.0; t <= 1.0; t += 0.01) {
        const double v = (t == 0.0 || t == 1.0) ? t : source(t);
        sum += v * 0.01;
        m_table[t] = sum;
    }
    m_table[1.0] = sum;
    for (auto &entry : m_table)
        entry.second /= sum;
    m_integral = sum;
}

double IntegralCurve::transform(double t) const
{
    if (t < 0.0)
        return 0.0;
    const auto it = m_table.upper_bound(t);
    return it == m_table.end() ? 1.0 : it->second;
}

double IntegralCurve::easeOut(double t)
{
    constexpr double x1 = 0.0, y1 = 0.0, x2 = 0.58, y2 = 1.0;
    const auto bezier = [](double a, double b, double s) {
        return 3 * a * (1 - s) * (1 - s) * s + 3 * b * (1 - s) * s * s + s * s * s;
    };
    // x(s) grows monotonically; find s with x(s) = t by bisection.
    double lo = 0.0, hi = 1.0;
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2;
        if (bezier(x1, x2, mid) < t)
            lo = mid;
        else
            hi = mid;
    }
    return bezier(y1, y2, (lo + hi) / 2);
}
