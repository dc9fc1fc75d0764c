#!/usr/bin/python3
"""Chi-square test of the particle range draws against the densities their
rejection loops produce. A gaussian draw takes x uniform on [-3, 3) and keeps
it with probability exp(-x^2 / 2), so x has the standard normal density cut to
[-3, 3); the value is min + (x + 3) / 6 * range. The inverse gaussian moves
the two halves of the same x apart: t = x / 6 for x >= 0 and (x + 6) / 6 for
x < 0, so values pile up near min and near max. Linear draws are uniform.

Reads on stdin lines "distribution min max" followed by the draws of that
distribution, one a line, each block ended by "end". Every draw must lie in
[min, max]; 20 equal bins over the range are compared with the expected
counts. Prints one line per block, "ok" or "FAIL", with the statistic and its
p-value (19 degrees of freedom); exits 1 when any block fails (p < 0.001)."""
import math
import sys

BINS = 20


def normal_cdf(x):
    return 0.5 * (1.0 + math.erf(x / math.sqrt(2.0)))


def mass_x(lo, hi):
    """Probability of x in [lo, hi) under the cut normal on [-3, 3)."""
    lo, hi = max(lo, -3.0), min(hi, 3.0)
    if hi <= lo:
        return 0.0
    return (normal_cdf(hi) - normal_cdf(lo)) / (normal_cdf(3.0) - normal_cdf(-3.0))


def mass_t(distribution, a, b):
    """Probability of t = (value - min) / range in [a, b)."""
    if distribution == 1:
        return mass_x(6 * a - 3, 6 * b - 3)
    if distribution == 2:
        # t in [0, 0.5) from x = 6t >= 0; t in [0.5, 1) from x = 6t - 6 < 0.
        low = mass_x(6 * a, 6 * min(b, 0.5)) if a < 0.5 else 0.0
        high = mass_x(6 * max(a, 0.5) - 6, 6 * b - 6) if b > 0.5 else 0.0
        return low + high
    return b - a


def upper_gamma_regularized(s, x):
    """Q(s, x) = 1 - P(s, x) by the series of P."""
    if x <= 0:
        return 1.0
    term = total = 1.0 / s
    n = s
    while term > total * 1e-15:
        n += 1
        term *= x / n
        total += term
    return 1.0 - total * math.exp(-x + s * math.log(x) - math.lgamma(s))


def check(distribution, lo, hi, values):
    counts = [0] * BINS
    outside = 0
    for v in values:
        if not (lo <= v <= hi):
            outside += 1
            continue
        counts[min(BINS - 1, int((v - lo) / (hi - lo) * BINS))] += 1
    n = len(values)
    chi2 = 0.0
    for i in range(BINS):
        expected = n * mass_t(distribution, i / BINS, (i + 1) / BINS)
        chi2 += (counts[i] - expected) ** 2 / expected
    p = upper_gamma_regularized((BINS - 1) / 2.0, chi2 / 2.0)
    good = outside == 0 and p >= 0.001
    print("%s distribution %d n %d outside %d chi2 %.3f p %.5f" %
          ("ok" if good else "FAIL", distribution, n, outside, chi2, p))
    return good


def main():
    ok = True
    header, values = None, []
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        if header is None:
            d, lo, hi = line.split()
            header = (int(d), float(lo), float(hi))
        elif line == "end":
            ok = check(*header, values) and ok
            header, values = None, []
        else:
            values.append(float(line))
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
